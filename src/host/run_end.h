// How a headless run whose key script has run out ends, instead of waiting for ever: as
// after ESC where the program waits in its command loop, with code 3 and a line on stderr where it waits for
// anything else (a key at the Retry/Abort prompt, the instrument). While a receiver waits
// for the instrument no key of the script can come at all (its next token waits for the
// program to ask for a key), so a wait on a line quiet for 5 s ends the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/activity_title.h"
#include "ui/instrument_wait.h"
#include "host/key_script.h"
#include "pc/machine.h"

namespace host {

constexpr int kExitScriptRanOut = 3;
class ScriptRunOut final : public pc::PollHook {
 public:
  // A wait for the instrument can end by itself while characters come; one during which
  // the line has been quiet this long, with no key to come, never will.
  static constexpr uint64_t kQuietNs = ui::InstrumentWait::kSilentNs;

  // `activity` tells what the program was doing when it waited for the instrument.
  // A line that keeps sending without ever letting the program ask for a key again (text
  // without the line end it waits for) is given the quiet time and five blocks' worth of
  // characters at `char_ns` (the line's character time now) before the run ends the same way.
  ScriptRunOut(const KeyScript& script, const ui::ActivityTitle& activity,
               uint64_t quiet_ns = kQuietNs, std::function<uint64_t()> char_ns = {})
      : script_(script), activity_(activity), quiet_ns_(quiet_ns), char_ns_(std::move(char_ns)) {}

  // How long the line has been quiet in a wait is `wait`'s to judge.
  void judge_quiet_by(const ui::InstrumentWait* wait) { wait_ = wait; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  uint64_t quiet_since(pc::Machine& m) const;
  [[noreturn]] void end(pc::Machine& m, const std::string& where);

  const KeyScript& script_;
  const ui::ActivityTitle& activity_;
  const ui::InstrumentWait* wait_ = nullptr;
  uint64_t quiet_ns_;
  std::function<uint64_t()> char_ns_;
  uint64_t talk_limit_ns() const;
  uint64_t key_wait_ns_ = 0;   // the program last asked for a key (or the run began)
  bool escaped_ = false;   // ESC has been given to the command loop
  bool started_ = false;
  uint64_t start_ns_ = 0;   // the first poll
};

}  // namespace host
