// Asking a still instrument's acquisition count instead of reading its record again.
#include "ui/still_reads.h"

#include <algorithm>
#include <string>

namespace ui {

StillReads::StillReads(serial::HostChannel& channel, Hooks hooks)
    : channel_(channel), hooks_(std::move(hooks)) {}

void StillReads::on_whole_read(const AcquisitionInfo& read, uint64_t now_ns) {
  standing_ = continuous() && read.hold == HoldKind::AlreadyStopped && read.count.has_value();
  if (standing_) count_ = *read.count;
  if (standing_ && !told_standing_)
    say("the instrument is stopped (acquisition " + std::to_string(count_) +
        "): the next read waits for it to acquire");
  told_standing_ = told_standing_ || standing_;
  next_ask_ns_ = now_ns + kAskNs;
}

bool StillReads::continuous() const { return hooks_.continuous && hooks_.continuous(); }

bool StillReads::blocked() const {
  return (hooks_.ready && !hooks_.ready()) || (hooks_.line_free && !hooks_.line_free()) ||
         channel_.in_use();
}

void StillReads::settle(uint64_t now, uint64_t quiet_ns) {
  channel_.end(now, quiet_ns);
  step_ = Step::GiveBack;
}

void StillReads::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    channel_.pump(now);
    held_.keep(keys);
  }
  switch (step_) {
    case Step::Idle:
      if (!continuous()) standing_ = false;   // turned on again, continuous reads read first
      if (!standing_ || !waiting_for_key || now < next_ask_ns_ || keys.waiting()) return;
      if (blocked()) return;
      channel_.begin(now);
      channel_.send("ACQ:NUMAC?");
      due_ns_ = 0;
      step_ = Step::Ask;
      return;
    case Step::Ask: {
      std::string line;
      while (channel_.take_line(&line)) {
        AcquireAnswer a;
        if (!parse_acquire_answer(line, &a) || !a.numacq) continue;
        if (*a.numacq == count_) {
          ++asked_;
        } else {
          standing_ = false;   // a new acquisition: the next read goes
          if (told_standing_)
            say("the instrument acquires again (acquisition " + std::to_string(*a.numacq) +
                "): reading");
          told_standing_ = false;
        }
        settle(now, serial::HostChannel::kSettledNs);
        return;
      }
      if (due_ns_ == 0 && channel_.sent()) due_ns_ = now + kAnswerNs;
      if (due_ns_ && now >= due_ns_) {
        standing_ = false;   // not answered: read as before
        settle(now, serial::HostChannel::kQuietNs);
      }
      return;
    }
    case Step::GiveBack:
      if (!channel_.settled(now)) return;
      held_.give_back(keys);
      next_ask_ns_ = now + kAskNs;
      step_ = Step::Idle;
      return;
  }
}

uint64_t StillReads::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    // While another of the host's has the line, its end comes with polls of its own.
    case Step::Idle: return standing_ && !blocked() ? std::max(now_ns, next_ask_ns_) : kNoDeadline;
    case Step::Ask: return std::min(channel_.next_due_ns(now_ns), due_ns_ ? due_ns_ : kNoDeadline);
    case Step::GiveBack: return channel_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace ui
