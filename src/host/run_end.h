// How a headless run whose key script has run out ends, instead of waiting for ever: as
// after ESC where the program waits in its command loop, with code 3 and a line on stderr where it waits for
// anything else (a key at the Retry/Abort prompt, the instrument). While a receiver waits
// for the instrument no key of the script can come at all (its next token waits for the
// program to ask for a key), so a wait on a line quiet for 5 s ends the same way.
#pragma once

#include <cstdint>
#include <string>

#include "ui/activity_title.h"
#include "host/key_script.h"
#include "pc/machine.h"

namespace host {

constexpr int kExitScriptRanOut = 3;
class ScriptRunOut final : public pc::PollHook {
 public:
  // A wait for the instrument can end by itself while characters come; one during which
  // the line has been quiet this long, with no key to come, never will.
  static constexpr uint64_t kQuietNs = 5'000'000'000;

  // `activity` tells what the program was doing when it waited for the instrument.
  ScriptRunOut(const KeyScript& script, const ui::ActivityTitle& activity,
               uint64_t quiet_ns = kQuietNs)
      : script_(script), activity_(activity), quiet_ns_(quiet_ns) {}

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  uint64_t quiet_since(pc::Machine& m) const;
  [[noreturn]] void end(pc::Machine& m, const std::string& where);

  const KeyScript& script_;
  const ui::ActivityTitle& activity_;
  uint64_t quiet_ns_;
  bool escaped_ = false;   // ESC has been given to the command loop
  bool started_ = false;
  uint64_t start_ns_ = 0;   // the first poll
};

}  // namespace host
