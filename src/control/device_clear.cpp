// The break that empties the instrument after a stopped read.
#include "control/device_clear.h"

#include <algorithm>
#include <string>

#include "control/commands.h"

namespace control {

void DeviceClear::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    client_.speak(now, keys);   // the program waits meanwhile
  }
  switch (step_) {
    case Step::Idle:
      if (!armed_ || !waiting_for_key) return;
      if ((ready_ && !ready_()) || !client_.may_begin()) return;
      armed_ = false;
      if (client_.lost()) return;   // the program opens a lost line again with its own break
      client_.begin(now);
      client_.hold_waiting_key(keys);
      client_.host_break(true, now);
      due_ns_ = now + kBreakNs;
      step_ = Step::Break;
      return;
    case Step::Break:
      if (now < due_ns_) return;
      client_.host_break(false, now);
      due_ns_ = now + kAnswerNs;
      step_ = Step::Answer;
      return;
    case Step::Answer: {
      std::string line;
      bool answered = false;
      while (client_.take_line(&line)) answered = answered || line.find(kDeviceClear) != std::string::npos;
      if (!answered && now < due_ns_) return;
      client_.end(now, serial::HostChannel::kQuietNs);
      step_ = Step::GiveBack;
      return;
    }
    case Step::GiveBack:
      if (!client_.given_back(now, keys)) return;
      step_ = Step::Idle;
      return;
  }
}

uint64_t DeviceClear::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    case Step::Idle: return kNoDeadline;   // armed, it acts at the program's next key wait
    case Step::Break:
    case Step::Answer: return std::min(client_.next_due_ns(now_ns), due_ns_);
    case Step::GiveBack: return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace control
