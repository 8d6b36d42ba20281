// The break that empties the instrument after a stopped read.
#include "ui/device_clear.h"

#include <algorithm>
#include <string>

namespace ui {

void DeviceClear::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    channel_.pump(now);
    held_.keep(keys);
  }
  switch (step_) {
    case Step::Idle:
      if (!armed_ || !waiting_for_key) return;
      if ((ready_ && !ready_()) || (line_free_ && !line_free_()) || channel_.in_use()) return;
      if (channel_.lost()) {
        armed_ = false;   // the program opens a lost line again with a break of its own
        return;
      }
      armed_ = false;
      held_.keep(keys);
      channel_.begin(now);
      channel_.host_break(true, now);
      due_ns_ = now + kBreakNs;
      step_ = Step::Break;
      return;
    case Step::Break:
      if (now < due_ns_) return;
      channel_.host_break(false, now);
      due_ns_ = now + kAnswerNs;
      step_ = Step::Answer;
      return;
    case Step::Answer: {
      std::string line;
      bool answered = false;
      while (channel_.take_line(&line)) answered = answered || line.find("DCL") != std::string::npos;
      if (!answered && now < due_ns_) return;
      ++cleared_;
      channel_.end(now, serial::HostChannel::kQuietNs);
      step_ = Step::GiveBack;
      return;
    }
    case Step::GiveBack:
      if (!channel_.settled(now)) return;
      held_.give_back(keys);
      step_ = Step::Idle;
      return;
  }
}

uint64_t DeviceClear::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    case Step::Idle: return kNoDeadline;   // armed, it acts at the program's next key wait
    case Step::Break:
    case Step::Answer: return std::min(channel_.next_due_ns(now_ns), due_ns_);
    case Step::GiveBack: return channel_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace ui
