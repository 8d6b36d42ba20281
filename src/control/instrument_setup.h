// The instrument set as the viewer's reads need it: another program (or a session of this
// one cut short by a lost line) may have left it with headers off, short keywords, two bytes
// a point or a part of the record as the data range, and each of them makes every read
// wrong or hang. At the first key wait in the command loop after the line was opened (the
// instrument found), and again after every opening of a lost line, the host sends headers
// on and long and the data settings at their defaults (the program's own DAT:ENC RIB comes
// with each read), before anything else of the host's speaks. Nothing comes back for it.
// Not used with --free-run, whose traffic is the DOS program's alone.
#pragma once

#include <cstdint>
#include <functional>

#include "control/engine.h"
#include "pc/machine.h"

namespace control {

class InstrumentSetup final : public pc::PollHook {
 public:
  // How often a lost line is tried again while the setup is owed.
  static constexpr uint64_t kReopenNs = 1'000'000'000;

  // `ready`: the program's own detection succeeded and it is in its command loop.
  InstrumentSetup(Engine& engine, std::function<bool()> ready);

  // The setup is still to go out (or going out), or the line is lost and it will be owed
  // once the line is back: the host's others wait for it.
  bool owed() const {
    return step_ != Step::Idle || client_.lost() || done_at_ != client_.openings();
  }
  // Setups sent so far, for tests.
  unsigned sent() const { return sent_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  enum class Step { Idle, Settle };

  Client client_;
  std::function<bool()> ready_;
  Step step_ = Step::Idle;
  unsigned done_at_ = 0;        // the line's opening the last setup went out on
  unsigned sent_ = 0;
  uint64_t next_reopen_ = 0;
};

}  // namespace control
