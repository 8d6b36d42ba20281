// A device clear after a read whose wait was stopped at a logger's limit: the instrument may
// still have the rest of that reply to send (a block that stalled goes on later), which would
// stand in front of the next read's replies. Before the next read, at the program's key wait,
// the host sends a break: the instrument empties its input and output and answers "DCL",
// which the host takes away. A line that carries no break (a pty) brings no answer; the host
// waits for it at most kAnswerNs and for the line to be quiet. The key waits meanwhile.
#pragma once

#include <cstdint>
#include <functional>

#include "control/engine.h"
#include "pc/machine.h"

namespace control {

class DeviceClear final : public pc::PollHook {
 public:
  static constexpr uint64_t kBreakNs = 200'000'000;   // as long as the program's own break
  static constexpr uint64_t kAnswerNs = 500'000'000;

  // `ready`: the program is in its command loop. Of the acquisition's precedence: a read
  // waits for it, and it for an acquisition the viewer keeps stopped.
  DeviceClear(Engine& engine, std::function<bool()> ready)
      : client_(engine, "device clear", Precedence::Acquisition), ready_(std::move(ready)) {}

  // The next key wait clears the instrument before anything else goes out.
  void arm() { armed_ = true; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  enum class Step { Idle, Break, Answer, GiveBack };

  Client client_;
  std::function<bool()> ready_;
  bool armed_ = false;
  Step step_ = Step::Idle;
  uint64_t due_ns_ = 0;
};

}  // namespace control
