// How a headless run whose key script has run out ends, instead of waiting for ever: as
// after ESC where the program waits in its command loop, with code 3 and a line on stderr
// where it waits for anything else (a key at the Retry/Abort prompt, the instrument). While
// the viewer waits for the instrument no key of the script can come at all (its next token
// waits for the program to ask for a key, or the host holds it), so a wait that the
// instrument has answered with nothing for 5 s ends the same way. What the viewer waits for
// is InstrumentWait's judgement.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/exit_codes.h"
#include "ui/activity_title.h"
#include "ui/instrument_wait.h"
#include "host/key_script.h"
#include "pc/machine.h"

namespace host {

using base::kExitScriptRanOut;

class ScriptRunOut final : public pc::PollHook {
 public:
  // A wait for the instrument can end by itself while characters come; one for which
  // nothing has come this long, with no key to come, never will.
  static constexpr uint64_t kQuietNs = 5'000'000'000;

  // `activity` tells what the program was doing when it waited for the instrument.
  // An instrument that keeps sending for a wait without ever ending it (text without the
  // line end it waits for) is given the quiet time and five blocks' worth of characters at
  // `char_ns` (the line's character time now) before the run ends the same way.
  ScriptRunOut(const KeyScript& script, const ui::ActivityTitle& activity,
               const ui::InstrumentWait& wait, uint64_t quiet_ns = kQuietNs,
               std::function<uint64_t()> char_ns = {})
      : script_(script), activity_(activity), wait_(wait), quiet_ns_(quiet_ns),
        char_ns_(std::move(char_ns)) {}

  // A script that ran out ends the run only once `busy` says the host's own action is over
  // (the instrument's screen image coming).
  void wait_while(std::function<bool()> busy) { busy_ = std::move(busy); }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  // Ends the run when the wait in progress has lasted too long.
  void judge_wait(pc::Machine& m);
  [[noreturn]] void end(pc::Machine& m, const std::string& where);
  uint64_t talk_limit_ns() const;

  const KeyScript& script_;
  const ui::ActivityTitle& activity_;
  const ui::InstrumentWait& wait_;
  uint64_t quiet_ns_;
  std::function<uint64_t()> char_ns_;
  std::function<bool()> busy_;
  bool escaped_ = false;   // ESC has been given to the command loop
};

}  // namespace host
