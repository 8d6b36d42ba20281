// Stopping the instrument's acquisition for a read and starting it again after it.
#include "control/acquisition_hold.h"

#include <algorithm>
#include <cstdio>

namespace control {

namespace {

bool is_read_key(int k) {
  return k == '0' || (k >= '5' && k <= '8') || k == 'W' || k == 'w';
}

}  // namespace

AcquisitionHold::AcquisitionHold(Engine& engine, Policy policy, std::function<bool()> ready)
    : client_(engine, "acquisition hold", Precedence::Acquisition),
      policy_(policy),
      ready_(std::move(ready)) {
  if (policy_ == Policy::FreeRun) {
    step_ = Step::Off;
    info_.hold = HoldKind::FreeRunning;
  }
  // From the first query until the acquisition it stopped runs again, the line is its own.
  client_.keep_while([this] { return !idle() || holding(); });
}

bool AcquisitionHold::answered(uint64_t now) {
  bool any = false;
  std::string line;
  while (client_.take_line(&line)) {
    heard_since_ask_ = true;
    AcquireAnswer a;
    if (!parse_acquire_answer(line, &a)) continue;
    if (a.running && *a.running) stopped_unseen_ = false;   // seen running
    if (a.running) got_.running = a.running;
    if (a.stop_after_sequence) got_.stop_after_sequence = a.stop_after_sequence;
    if (a.mode != AcquireMode::Unknown) got_.mode = a.mode;
    if (a.numavg) got_.numavg = a.numavg;
    if (a.numacq) got_.numacq = a.numacq;
    if (a.pairs) got_.pairs = a.pairs;
    if (a.seconds_per_div) got_.seconds_per_div = a.seconds_per_div;
    if (a.auto_trigger) got_.auto_trigger = a.auto_trigger;
    got_.done = got_.done || a.done;
    any = true;
  }
  // The time for the answer counts from when the query has gone out whole.
  client_.answer_due(now, retried_now_ ? kRetryNs : kAnswerNs);
  return any;
}

void AcquisitionHold::start(pc::Machine& m, uint64_t now, bool with_key) {
  (void)m;
  (void)with_key;
  client_.begin(now);
  retried_ = false;
  got_ = AcquireAnswer{};
  pending_ = AcquisitionInfo{};
  stopped_by_us_ = false;
  drop_key_ = false;
  sweep_done_ns_ = 0;
  status_.clear();
  ask(Command::AskAcquisition);
  step_ = Step::Ask;
  changed();
}

void AcquisitionHold::restart_commands() {
  if (restart_ == Restart::Run) {
    client_.send(Command::Run);
  } else if (restart_ == Restart::Single) {
    if (!was_sequence_) client_.send(Command::StopAfterRunStop);
    if (was_running_) client_.send(Command::Run);
  }
}

void AcquisitionHold::ask(std::string line) {
  client_.ask(line);
  last_ask_ = std::move(line);
  retried_now_ = false;
  heard_since_ask_ = false;
}

// A reply that is late is asked for once more, with longer to come, before the hold gives
// up; its replies may then come twice, so the line must be quiet longer at the end.
bool AcquisitionHold::ask_again() {
  // An answer that came without what was asked is no late one: asking again changes nothing.
  if (retried_now_ || last_ask_.empty() || heard_since_ask_) return false;
  client_.ask(last_ask_);
  retried_now_ = true;
  retried_ = true;
  return true;
}

// The running instrument is stopped for the read; `fresh` false: no new acquisition came.
void AcquisitionHold::stop_for_read(uint64_t now, bool fresh) {
  got_ = AcquireAnswer{};
  if (step_ == Step::Fresh) {
    ++fresh_waits_;
    last_fresh_wait_ns_ = now - fresh_since_;
  }
  ask(Command::StopAndCount);
  stopped_by_us_ = true;
  stopped_unseen_ = true;
  stopped_count_ = kUnknownCount;
  // From the stop on the acquisition runs again however the exchange ends, the program's
  // end included.
  restart_ = Restart::Run;
  ran_by_us_ = false;
  pending_.hold = fresh ? HoldKind::Held : HoldKind::HeldNotNew;
  pending_.scan = sweep_done_ns_ != 0;
  step_ = Step::Stop;
  if (!fresh && not_new_) {
    char text[128];
    const auto waited =
        static_cast<unsigned long long>((now - fresh_since_ + 500'000'000) / 1'000'000'000);
    if (sweep_done_ns_)
      std::snprintf(text, sizeof text,
                    "the scan's sweep was not whole in %llu s: the read shows part of an older one",
                    waited);
    else
      std::snprintf(text, sizeof text,
                    "no new acquisition in %llu s: the read shows what the instrument held", waited);
    not_new_(text);
  }
  changed();
}

// Set running after the last read: an acquisition of its own first (a whole average in
// average mode), its count from 0 since the start again.
void AcquisitionHold::start_fresh_wait(uint64_t now) {
  scan_asked_ = false;
  sweep_done_ns_ = 0;
  fresh_need_ = pending_.mode == AcquireMode::Average ? std::max(1u, pending_.numavg) : 1;
  fresh_since_ = now;
  fresh_until_ = now + kFreshNs;
  shown_second_ = 0;
  ask(Command::AskCount);
  next_count_ask_ = 0;
  step_ = Step::Fresh;
  changed();
}

// The acquisition's count is in: peak detect's point format is asked next (pairs or not),
// otherwise the read may go.
void AcquisitionHold::count_known(pc::Machine& m, uint64_t now) {
  got_ = AcquireAnswer{};
  if (pending_.mode == AcquireMode::PeakDetect) {
    ask(Command::AskDisplayed);
    step_ = Step::Displayed;
    return;
  }
  finish_speaking(m, now, true);
}

void AcquisitionHold::finish_speaking(pc::Machine& m, uint64_t now, bool give_key) {
  (void)m;
  // Every answer asked for has come, unless a time-out or a stop cut the exchange short.
  const bool complete = !client_.answer_overdue(now) && status_.empty() && !retried_;
  client_.end(now, complete   ? serial::HostChannel::kSettledNs
                   : retried_ ? kLateQuietNs
                              : serial::HostChannel::kQuietNs);
  drop_key_ = !give_key;
  step_ = Step::GiveBack;
}

void AcquisitionHold::not_answered(pc::Machine& m, uint64_t now) {
  pending_ = AcquisitionInfo{};
  pending_.hold = HoldKind::NotAnswered;
  // Silence on a line that works: the read the key starts tells whether the instrument
  // answers the program but not these queries. A lost line tells nothing.
  doubt_ = !client_.lost();
  finish_speaking(m, now, true);
}

// The read after a time-out has ended: an instrument that answered it ignores the
// acquisition queries, and is asked none again in the run.
void AcquisitionHold::judge_doubt() {
  if (!doubt_) return;
  doubt_ = false;
  if (client_.lost() || client_.system_received() == received_at_give_) return;
  policy_ = Policy::FreeRun;
  if (!noted_ && note_)
    note_("the instrument did not answer the acquisition queries: the channels of a read may "
          "come from different triggers");
  noted_ = true;
}

void AcquisitionHold::give_key(pc::Machine& m) {
  taken_at_give_ = m.keys_taken();
  received_at_give_ = client_.system_received();
  info_ = pending_;
  step_ = Step::Reading;
  changed();
}

bool AcquisitionHold::busy() const {
  return step_ == Step::Ask || step_ == Step::Fresh || step_ == Step::Unseen || step_ == Step::Scan || step_ == Step::Stop || step_ == Step::Owed ||
         step_ == Step::Displayed || step_ == Step::Preamble ||
         step_ == Step::Single || step_ == Step::Count || !status_.empty();
}

void AcquisitionHold::poll(pc::Machine& m, bool waiting_for_key) {
  step(m, waiting_for_key);
  client_.update();
}

void AcquisitionHold::step(pc::Machine& m, bool waiting_for_key) {
  if (stop_ && *stop_ && end_) {
    release_at_exit(m);
    end_();
    return;
  }
  if (step_ == Step::Off) return;
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  client_.pump(now);
  // While the host speaks nothing goes to the program: the front key waits.
  const bool speaking = step_ != Step::Idle && step_ != Step::Reading;
  if (speaking) client_.hold_waiting_key(keys);

  switch (step_) {
    case Step::Idle: {
      if (!waiting_for_key || (ready_ && !ready_())) return;
      if (!client_.may_begin()) return;   // another of the host's speaks: after it
      if (restart_ != Restart::None) {
        // An acquisition the viewer stopped runs again first thing, once the line is back.
        if (client_.lost()) {
          if (now < next_reopen_) return;
          next_reopen_ = now + kReopenNs;
          std::string why;
          if (!client_.reopen(&why)) return;
        }
        client_.begin(now);
        client_.hold_key(keys);
        if (restart_ == Restart::Single && single_cut_) {
          // A single sequence that a lost line cut may still be under way: stopped first,
          // its owed *OPC? answer taken, then "stop after" and the run state put back.
          single_cut_ = false;
          got_ = AcquireAnswer{};
          ask(Command::Stop);
          step_ = Step::Owed;
          return;
        }
        restart_commands();
        ran_by_us_ = restart_ == Restart::Run;
        run_sent_ns_ = now;
        step_ = Step::Restart;
        return;
      }
      if (policy_ == Policy::FreeRun) {
        step_ = Step::Off;
        return;
      }
      if (!is_read_key(keys.front_key()) || keys.held()) return;
      // A lost line is opened again before it is asked (the program would open it for its
      // read); while it cannot be, the read goes without the hold.
      if (client_.lost()) {
        std::string why;
        if (!client_.reopen(&why)) {
          pending_ = AcquisitionInfo{};
          pending_.hold = HoldKind::NotAnswered;
          give_key(m);
          return;
        }
      }
      client_.hold_key(keys);
      start(m, now, true);
      return;
    }
    case Step::Ask: {
      if (answered(now) && got_.running) {
        pending_.mode = got_.mode;
        pending_.numavg = got_.numavg.value_or(0);
        const bool running = *got_.running;
        const bool sequence = got_.stop_after_sequence.value_or(false);
        got_ = AcquireAnswer{};
        if (policy_ == Policy::Single) {
          was_running_ = running;
          was_sequence_ = sequence;
          ask(Command::StopAfterSequence);
          ask(Command::RunAndWait);
          restart_ = Restart::Single;
          single_since_ = now;
          single_until_ = now + kSingleNs;
          shown_second_ = 0;
          step_ = Step::Single;
          changed();
          return;
        }
        if (!running && stopped_unseen_) {
          // Stopped by the viewer and not seen running since: its count tells whether its
          // start again took (and someone stopped it since) or never did.
          ask(Command::AskCount);
          step_ = Step::Unseen;
          return;
        }
        if (running && ran_by_us_) {
          start_fresh_wait(now);
          return;
        }
        if (running) {
          stop_for_read(now, true);
          return;
        } else {
          ask(Command::AskCount);
          pending_.hold = HoldKind::AlreadyStopped;
        }
        step_ = Step::Stop;
        return;
      }
      if (client_.answer_overdue(now) && !ask_again()) not_answered(m, now);
      return;
    }
    case Step::Unseen: {
      if (answered(now) && got_.numacq) {
        const uint64_t count = *got_.numacq;
        got_ = AcquireAnswer{};
        stopped_unseen_ = false;
        if (count == stopped_count_ || stopped_count_ == kUnknownCount) {
          // The count the viewer's stop left: its start again was cut or lost on the line.
          // It runs now, and the read waits for an acquisition of its own.
          client_.send(Command::Run);
          ran_by_us_ = true;
          run_sent_ns_ = now;
          start_fresh_wait(now);
          return;
        }
        // It ran and was stopped since, by someone else: left as it is.
        pending_.count = count;
        pending_.hold = HoldKind::AlreadyStopped;
        count_known(m, now);
        return;
      }
      if (client_.answer_overdue(now) && !ask_again()) not_answered(m, now);
      return;
    }
    case Step::Scan: {
      const bool came = answered(now) && got_.seconds_per_div;
      if (!came && !client_.answer_overdue(now)) return;
      if (came && *got_.seconds_per_div >= 0.1 * (1 - 1e-6) && got_.auto_trigger.value_or(false)) {
        // A scan: its count stays 0; what is new is a whole sweep since the start again.
        sweep_done_ns_ = run_sent_ns_ +
                         static_cast<uint64_t>(10 * *got_.seconds_per_div * 1e9) + kSweepMarginNs;
        next_count_ask_ = UINT64_MAX;   // nothing to count
      } else {
        next_count_ask_ = now + kFreshAskNs;
      }
      got_ = AcquireAnswer{};
      step_ = Step::Fresh;
      return;
    }
    case Step::Fresh: {
      // A key typed meanwhile (behind the held read key) stops the wait; the read goes.
      const size_t read_key_bytes = keys.front_key() >= 0x100 ? 2 : 1;
      if (sweep_done_ns_ && now >= sweep_done_ns_ && now < fresh_until_) {
        stop_for_read(now, true);   // a scan's whole sweep since the start again
        return;
      }
      if (keys.size() > read_key_bytes || now >= fresh_until_) {
        if (keys.size() > read_key_bytes) {
          // The key that stopped the wait is spent on it; the read key stays at the front.
          const int front = keys.front_key();
          keys.drop_front();
          keys.drop_front();
          keys.press(front);
          client_.hold_key(keys);
        }
        stop_for_read(now, false);
        return;
      }
      if (next_count_ask_ == 0) {
        if (answered(now) && got_.numacq) {
          if (*got_.numacq >= fresh_need_) {
            stop_for_read(now, true);
            return;
          }
          const bool ask_scan = *got_.numacq == 0 && !scan_asked_ && now - fresh_since_ >= kScanAskNs;
          got_ = AcquireAnswer{};
          if (ask_scan) {
            scan_asked_ = true;
            ask(Command::AskScan);
            step_ = Step::Scan;
            return;
          }
          next_count_ask_ = now + kFreshAskNs;
        } else if (client_.answer_overdue(now) && !ask_again()) {
          not_answered(m, now);
          return;
        }
      } else if (now >= next_count_ask_) {
        ask(Command::AskCount);
        next_count_ask_ = 0;
      }
      const uint64_t second = (now - fresh_since_) / 1'000'000'000;
      if (second != shown_second_) {
        shown_second_ = second;
        changed();   // the strip counts the seconds
      }
      return;
    }
    case Step::Stop: {
      if (answered(now) && got_.numacq && (!stopped_by_us_ || got_.done)) {
        pending_.count = got_.numacq;
        if (stopped_by_us_) {
          restart_ = Restart::Run;
          stopped_count_ = *got_.numacq;
        }
        count_known(m, now);
        return;
      }
      if (client_.answer_overdue(now) && !ask_again()) {
        if (stopped_by_us_) restart_ = Restart::Run;   // it may have stopped
        not_answered(m, now);
      }
      return;
    }
    case Step::Displayed: {
      std::string line;
      if (client_.take_line(&line)) {
        heard_since_ask_ = true;
        const std::optional<int> shown = first_displayed(line);
        if (!shown) {
          finish_speaking(m, now, true);   // nothing displayed: nothing will be read
          return;
        }
        ask(point_format_of(*shown));
        step_ = Step::Preamble;
        return;
      }
      client_.answer_due(now, retried_now_ ? kRetryNs : kAnswerNs);
      if (client_.answer_overdue(now) && !ask_again()) not_answered(m, now);
      return;
    }
    case Step::Preamble: {
      if (answered(now) && got_.pairs) {
        pending_.pairs = *got_.pairs;
        finish_speaking(m, now, true);
        return;
      }
      if (client_.answer_overdue(now) && !ask_again()) not_answered(m, now);
      return;
    }
    case Step::Single: {
      // A key typed meanwhile (behind the held read key) stops the wait; both go.
      const size_t read_key_bytes = keys.front_key() >= 0x100 ? 2 : 1;
      const bool key_stops = keys.size() > read_key_bytes;
      const bool too_long = now >= single_until_;
      if (client_.lost()) {
        // Nothing can come on a dead line: the wait ends, nothing is read, and the sequence
        // is stopped and the state put back once the line is back.
        keys.drop_front();
        if (key_stops) keys.drop_front();
        single_cut_ = true;
        status_ = "the line was lost during the single sequence: nothing read";
        finish_speaking(m, now, false);
        changed();
        return;
      }
      if (!key_stops && !too_long) {
        if (answered(now) && got_.done) {
          got_ = AcquireAnswer{};
          ask(Command::AskCount);
          step_ = Step::Count;
        }
        const uint64_t second = (now - single_since_) / 1'000'000'000;
        if (second != shown_second_) {
          shown_second_ = second;
          changed();   // the strip counts the seconds
        }
        return;
      }
      // Nothing is read: the read key goes (and the key that stopped the wait).
      keys.drop_front();
      if (key_stops) keys.drop_front();
      // The stop completes the sequence: the owed *OPC? answer comes now, and is taken
      // before anything else goes out, so that it never reaches the program.
      got_ = AcquireAnswer{};
      ask(Command::Stop);
      status_ = key_stops ? "single sequence stopped by a key: nothing read"
                          : "no acquisition came in 30 s: nothing read";
      step_ = Step::Owed;
      changed();
      return;
    }
    case Step::Owed: {
      const bool came = answered(now) && got_.done;
      if (!came && !client_.answer_overdue(now)) return;
      if (!came) retried_ = true;   // it may still come: the line is to be quiet longer
      if (client_.lost()) {
        // Lost while the stop went: stopped and put back once the line is back.
        single_cut_ = true;
        finish_speaking(m, now, false);
        changed();
        return;
      }
      restart_commands();
      restart_ = Restart::None;
      finish_speaking(m, now, false);
      changed();
      return;
    }
    case Step::Count: {
      if (answered(now) && got_.numacq) {
        pending_.count = got_.numacq;
        pending_.hold = HoldKind::Single;
        count_known(m, now);
        return;
      }
      if (client_.answer_overdue(now) && !ask_again()) not_answered(m, now);
      return;
    }
    case Step::GiveBack: {
      // A key typed behind the held one (a stop, ESC) does not wait for the line's quiet.
      const size_t front_bytes = keys.front_key() >= 0x100 ? 2 : 1;
      if (keys.size() > front_bytes && client_.sent() && !client_.speaking()) client_.give_back();
      if (!client_.settled(now)) return;
      if (drop_key_) {
        client_.give_key(keys);
        step_ = Step::Idle;
        changed();
        step(m, waiting_for_key);   // what is owed next (a start again, a read key held)
        return;
      }
      client_.give_key(keys);
      give_key(m);
      return;
    }
    case Step::Reading: {
      // The program took the key, read, and waits for a key in its command loop again
      // (however the read ended: done, stopped by a key, a channel that is off).
      if (!waiting_for_key || m.keys_taken() <= taken_at_give_ || (ready_ && !ready_())) return;
      judge_doubt();
      step_ = Step::Idle;
      step(m, waiting_for_key);
      return;
    }
    case Step::Restart: {
      // Set commands: nothing comes back.
      if (client_.speaking()) client_.end(now, serial::HostChannel::kSettledNs);
      if (!client_.settled(now)) return;
      if (client_.lost()) {
        // It went into a dead line: sent again once the line is back.
        client_.give_key(keys);
        step_ = Step::Idle;
        changed();
        return;
      }
      restart_ = Restart::None;
      if (policy_ != Policy::FreeRun && keys.held() && is_read_key(keys.front_key())) {
        start(m, now, true);   // a read key came meanwhile (continuous reads): held for it
        return;
      }
      client_.give_key(keys);
      step_ = policy_ == Policy::FreeRun ? Step::Off : Step::Idle;
      changed();
      return;
    }
    case Step::Off: return;
  }
}

uint64_t AcquisitionHold::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  (void)m;
  // A stop request comes from outside: looked for while the machine rests.
  const uint64_t stop_check = stop_ ? now_ns + 50'000'000 : kNoDeadline;
  switch (step_) {
    case Step::Off:
    case Step::Reading: return stop_check;
    case Step::Idle:
      return std::min(stop_check,
                      restart_ != Restart::None && client_.lost() ? next_reopen_ : kNoDeadline);
    case Step::Single: {
      const uint64_t next_second = now_ns + 250'000'000;
      return std::min({client_.next_due_ns(now_ns), single_until_, next_second});
    }
    case Step::Fresh: {
      const uint64_t next_second = now_ns + 250'000'000;
      uint64_t due = std::min({client_.next_due_ns(now_ns), fresh_until_, next_second});
      if (sweep_done_ns_) due = std::min(due, std::max(now_ns, sweep_done_ns_));
      if (next_count_ask_) due = std::min(due, std::max(now_ns, next_count_ask_));
      else if (client_.due_ns()) due = std::min(due, client_.due_ns());
      return due;
    }
    default: {
      uint64_t due = client_.next_due_ns(now_ns);
      if (client_.due_ns()) due = std::min(due, client_.due_ns());
      return due;
    }
  }
}

std::string AcquisitionHold::strip_text(uint64_t now_ns) const {
  char text[96];
  switch (step_) {
    case Step::Single: {
      const auto waited = static_cast<unsigned long long>((now_ns - single_since_) / 1'000'000'000);
      std::snprintf(text, sizeof text, "waiting for a single acquisition: %llu s  any key stops",
                    waited);
      return text;
    }
    case Step::Scan:
    case Step::Fresh: {
      const auto waited = static_cast<unsigned long long>((now_ns - fresh_since_) / 1'000'000'000);
      std::snprintf(text, sizeof text, "waiting for a new acquisition: %llu s, any key stops",
                    waited);
      return text;
    }
    case Step::Ask:
    case Step::Unseen:
    case Step::Stop:
    case Step::Displayed:
    case Step::Preamble:
    case Step::Count: return "holding the acquisition";
    default: break;
  }
  if (!status_.empty()) return status_;
  if (info_.hold == HoldKind::Unknown) return "";
  return acquisition_text(record_fields(info_));
}

void AcquisitionHold::release_at_exit(pc::Machine& m) {
  if (restart_ == Restart::None) return;
  std::string why;
  if (client_.lost() && !client_.reopen(&why)) return;
  // On the machine's clock, which rests in real time on a real run.
  const uint64_t deadline = m.clock().now_ns() + 300'000'000;
  client_.begin(m.clock().now_ns());
  restart_commands();
  while (!client_.sent() && m.clock().now_ns() < deadline) {
    client_.pump(m.clock().now_ns());
    m.clock().rest(200'000);
  }
  client_.end(m.clock().now_ns());
  restart_ = Restart::None;
}

}  // namespace control
