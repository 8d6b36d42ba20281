// The front panel locked while a logger runs (--lock), so that nobody turns a knob under the
// reads: at the first key wait in the command loop, after the set-up and the identity query,
// the host sends LOCk ALL, and again after every opening of a lost line (the instrument may
// have been switched off and on meanwhile). At the run's end, however it ends (its count, a
// signal, ESC), UNLock ALL goes out with the lock asked, so that the run can say that the
// panel is free again, or that it could not be freed: the line lost and not to be had again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "control/every_opening.h"
#include "pc/machine.h"

namespace control {

// The lock as an answer to LOCk? says it (":LOCK ALL", ":LOCK NONE", "ALL", "NONE"): true
// locked, false free; false with *known false for anything else.
bool parse_lock_answer(std::string_view answer, bool* known);

class FrontPanelLock final : public EveryOpening {
 public:
  // How long the end waits for the instrument to confirm the unlock.
  static constexpr uint64_t kConfirmMs = 1000;

  // `ready`: the program is in its command loop. `after`: what of the host's goes first (the
  // set-up, the identity query).
  FrontPanelLock(Engine& engine, std::function<bool()> ready, std::function<bool()> after)
      : EveryOpening(engine, "front panel lock", std::move(ready), std::move(after)) {}

  // At the run's end: the panel unlocked if it was locked. What to say of it ("" when it
  // was never locked).
  std::string release_at_exit(pc::Machine& m);

 private:
  std::string line() const override { return command_text(Command::LockPanel); }
  bool answered() const override { return false; }
  bool released_ = false;
};

}  // namespace control
