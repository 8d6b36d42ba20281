// One command line and its answer at the key wait.
#include "control/exchange.h"

#include <algorithm>

namespace control {

void Exchange::start(pc::Machine& m, const std::string& line, bool answered, uint64_t allow_ns) {
  const uint64_t now = m.clock().now_ns();
  answer_.reset();
  allow_ns_ = allow_ns;
  client_.begin(now);
  client_.hold_key(m.keyboard());
  if (answered) {
    client_.ask(line);
    step_ = Step::Answer;
  } else {
    client_.send(line);
    client_.end(now, serial::HostChannel::kSettledNs);
    step_ = Step::GiveBack;
  }
  client_.update();
}

bool Exchange::poll(pc::Machine& m) {
  if (step_ == Step::Idle) return false;
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  client_.pump(now);
  if (keys.waiting() && !keys.held()) client_.hold_key(keys);   // the program waits meanwhile
  if (step_ == Step::Answer) {
    std::string line;
    if (client_.take_line(&line)) {
      answer_ = line;
      client_.end(now, serial::HostChannel::kSettledNs);
      step_ = Step::GiveBack;
    } else {
      client_.answer_due(now, allow_ns_);
      if (!client_.answer_overdue(now) && !client_.lost()) return false;
      client_.end(now);   // a late answer is taken away with the quiet
      step_ = Step::GiveBack;
    }
  }
  if (!client_.settled(now)) return false;
  client_.give_key(keys);
  step_ = Step::Idle;
  client_.update();
  return true;
}

uint64_t Exchange::poll_again_ns(uint64_t now_ns) const {
  switch (step_) {
    case Step::Idle: return pc::PollHook::kNoDeadline;
    case Step::Answer:
      return std::min(client_.next_due_ns(now_ns),
                      client_.due_ns() ? client_.due_ns() : pc::PollHook::kNoDeadline);
    case Step::GiveBack: return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace control
