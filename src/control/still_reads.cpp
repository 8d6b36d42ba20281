// Asking a still instrument's acquisition count instead of reading its record again.
#include "control/still_reads.h"

#include <algorithm>
#include <string>

namespace control {

StillReads::StillReads(Engine& engine, Hooks hooks)
    : client_(engine, "still reads", Precedence::Watch), hooks_(std::move(hooks)) {}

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
  return (hooks_.ready && !hooks_.ready()) || !client_.may_begin();
}

void StillReads::settle(uint64_t now, uint64_t quiet_ns) {
  client_.end(now, quiet_ns);
  step_ = Step::GiveBack;
}

void StillReads::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    client_.speak(now, keys);   // the program waits meanwhile
  }
  switch (step_) {
    case Step::Idle:
      if (!continuous()) standing_ = false;   // turned on again, continuous reads read first
      if (!standing_ || !waiting_for_key || now < next_ask_ns_ || keys.waiting()) return;
      if (blocked()) return;
      client_.begin(now);
      // A count of 0 may be a scan (100 ms a division and slower), whose count stays 0
      // however it acquires: whether it runs is asked with it at every kStateEvery-th ask
      // (every ask would keep the line busier than a still instrument should).
      client_.ask(count_ == 0 && asked_ % kStateEvery == 0 ? Command::AskStateAndCount
                                                          : Command::AskCountShort);
      step_ = Step::Ask;
      return;
    case Step::Ask: {
      std::string line;
      while (client_.take_line(&line)) {
        AcquireAnswer a;
        if (!parse_acquire_answer(line, &a) || !a.numacq) continue;
        const bool runs = a.running && *a.running;
        if (*a.numacq == count_ && !runs) {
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
      client_.answer_due(now, kAnswerNs);
      if (client_.answer_overdue(now)) {
        standing_ = false;   // not answered: read as before
        settle(now, serial::HostChannel::kQuietNs);
      }
      return;
    }
    case Step::GiveBack:
      if (!client_.given_back(now, keys)) return;
      next_ask_ns_ = now + kAskNs;
      step_ = Step::Idle;
      return;
  }
}

uint64_t StillReads::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    // While another of the host's has the line, its end comes with polls of its own.
    case Step::Idle: return standing_ && !blocked() ? std::max(now_ns, next_ask_ns_) : kNoDeadline;
    case Step::Ask:
      return std::min(client_.next_due_ns(now_ns), client_.due_ns() ? client_.due_ns() : kNoDeadline);
    case Step::GiveBack: return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace control
