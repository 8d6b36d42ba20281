// A device clear after a read whose wait was stopped at a logger's limit: the instrument may
// still have the rest of that reply to send (a block that stalled goes on later), which would
// stand in front of the next read's replies. Before the next read, at the program's key wait,
// the host sends a break through the HostChannel: the instrument empties its input and output
// and answers "DCL", which the host takes away. A line that carries no break (a pty) brings
// no answer; the host waits for it at most kAnswerNs and for the line to be quiet. Keys wait
// meanwhile (pc::Keyboard::hold).
#pragma once

#include <cstdint>
#include <functional>

#include "line/host_channel.h"
#include "pc/machine.h"
#include "ui/held_keys.h"

namespace ui {

class DeviceClear final : public pc::PollHook {
 public:
  static constexpr uint64_t kBreakNs = 200'000'000;   // as long as the program's own break
  static constexpr uint64_t kAnswerNs = 500'000'000;

  // `ready`: the program is in its command loop; `line_free`: no one else of the host's
  // speaks to the instrument.
  DeviceClear(serial::HostChannel& channel, std::function<bool()> ready,
              std::function<bool()> line_free)
      : channel_(channel), ready_(std::move(ready)), line_free_(std::move(line_free)) {}

  // The next key wait clears the instrument before anything else goes out.
  void arm() { armed_ = true; }
  // Clears done, for tests.
  unsigned cleared() const { return cleared_; }
  bool busy() const { return step_ != Step::Idle || armed_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  enum class Step { Idle, Break, Answer, GiveBack };

  serial::HostChannel& channel_;
  std::function<bool()> ready_;
  std::function<bool()> line_free_;
  bool armed_ = false;
  HeldKeys held_;
  Step step_ = Step::Idle;
  uint64_t due_ns_ = 0;
  unsigned cleared_ = 0;
};

}  // namespace ui
