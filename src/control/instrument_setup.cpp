// Setting the instrument's reply format and data settings at the key wait.
#include "control/instrument_setup.h"

#include <algorithm>
#include <string>

namespace control {

InstrumentSetup::InstrumentSetup(Engine& engine, std::function<bool()> ready)
    : client_(engine, "instrument setup", Precedence::Setup), ready_(std::move(ready)) {
  client_.keep_while([this] { return owed(); });
}

void InstrumentSetup::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ == Step::Settle) {
    client_.speak(now, keys);   // the program waits meanwhile
    if (!client_.given_back(now, keys)) return;
    step_ = Step::Idle;
    client_.update();
    return;
  }
  if (!owed() || !waiting_for_key || (ready_ && !ready_()) || !client_.may_begin()) return;
  if (client_.lost()) {
    // Opened again, the line counts a new opening: the setup then goes out on it.
    if (now < next_reopen_) return;
    next_reopen_ = now + kReopenNs;
    std::string why;
    if (!client_.reopen(&why)) return;
  }
  done_at_ = client_.openings();
  client_.begin(now);
  client_.hold_key(keys);
  client_.send(Command::SetUp);
  client_.end(now, serial::HostChannel::kSettledNs);
  ++sent_;
  step_ = Step::Settle;
  client_.update();
}

uint64_t InstrumentSetup::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  (void)m;
  if (step_ == Step::Settle) return client_.next_due_ns(now_ns);
  if (owed() && client_.lost()) return std::max(now_ns, next_reopen_);
  return kNoDeadline;
}

}  // namespace control
