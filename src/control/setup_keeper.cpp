// Asking the setup before reads, restoring a setup and the setup memories at the key wait.
#include "control/setup_keeper.h"

#include <algorithm>
#include <cstdlib>

#include "control/commands.h"

namespace control {

namespace {

bool is_read_key(int k) {
  return k == '0' || (k >= '5' && k <= '8') || k == 'W' || k == 'w';
}

std::string joined(const std::vector<std::string>& texts, size_t most) {
  std::string out;
  for (size_t i = 0; i < texts.size() && i < most; ++i) out += (i ? "; " : "") + texts[i];
  if (texts.size() > most) out += "; ...";
  return out;
}

}  // namespace

bool parse_event_answer(const std::string& line, EventAnswer* out) {
  const size_t semi = line.find(';');
  if (semi == std::string::npos || semi == 0 || semi > 3 ||
      line.find_first_not_of("0123456789") != semi)
    return false;
  EventAnswer a;
  a.status = unsigned(std::strtoul(line.c_str(), nullptr, 10));
  std::string rest = line.substr(semi + 1);
  const size_t blank = rest.find(' ');
  if (!rest.empty() && rest[0] == ':') {   // with headers: ":ALLEV 222,"Data out of range""
    if (blank == std::string::npos) return false;
    rest = rest.substr(blank + 1);
  }
  // code,"text" pairs; code 0 says the queue is empty.
  size_t at = 0;
  while (at < rest.size()) {
    const size_t comma = rest.find(',', at);
    if (comma == std::string::npos || rest.size() < comma + 3 || rest[comma + 1] != '"') return false;
    const size_t close = rest.find('"', comma + 2);
    if (close == std::string::npos) return false;
    const std::string code = rest.substr(at, comma - at);
    if (code.empty() || code.find_first_not_of("0123456789-") != std::string::npos) return false;
    if (code != "0") a.events.push_back(code + " " + rest.substr(comma + 2, close - comma - 2));
    at = close + 1;
    if (at < rest.size() && rest[at] == ',') ++at;
  }
  *out = std::move(a);
  return true;
}

SetupKeeper::SetupKeeper(Engine& engine, Hooks hooks)
    : client_(engine, "setup", Precedence::Asked), hooks_(std::move(hooks)) {
  // A request waiting keeps the others off the line, except a save that waits for the
  // acquisition the viewer stopped to run again (the hold must be let to start it).
  client_.keep_while([this] {
    if (step_ != Step::Idle) return true;
    if (requests_.empty()) return false;
    return !(requests_.front().kind == Kind::Save && hooks_.acquisition_held &&
             hooks_.acquisition_held());
  });
}

void SetupKeeper::restore(SetupText setup, std::string origin, bool read_after) {
  requests_.push_back(Request{Kind::Restore, std::move(setup), std::move(origin), 0, read_after});
  client_.update();
  changed();
}

void SetupKeeper::save_memory(unsigned memory) {
  requests_.push_back(Request{Kind::Save, {}, {}, memory, false});
  client_.update();
  changed();
}

void SetupKeeper::recall_memory(unsigned memory) {
  requests_.push_back(Request{Kind::Recall, {}, {}, memory, false});
  client_.update();
  changed();
}

void SetupKeeper::tell(const std::string& text) {
  if (hooks_.say) hooks_.say(text);
  changed();
}

void SetupKeeper::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    client_.pump(now);
    if (keys.waiting() && !keys.held()) client_.hold_key(keys);   // the program waits meanwhile
  }
  std::string line;
  switch (step_) {
    case Step::Idle: {
      if (!waiting_for_key || (hooks_.ready && !hooks_.ready()) || !client_.may_begin()) break;
      if (!requests_.empty()) {
        if (requests_.front().kind == Kind::Save && hooks_.acquisition_held &&
            hooks_.acquisition_held())
          break;   // what is saved is the instrument as the person has it, running
        begin_request(m, now);
        break;
      }
      if (hooks_.before_reads && hooks_.before_reads() && !gave_up_ &&
          is_read_key(keys.front_key()) && !keys.held() && m.keys_taken() != asked_at_taken_) {
        judge_doubt();
        if (gave_up_) {
          if (hooks_.setup_of_read) hooks_.setup_of_read("");
          asked_at_taken_ = m.keys_taken();
        } else {
          ask_read_setup(m, now);
        }
      }
      break;
    }
    case Step::ReadSetup: {
      if (client_.take_line(&line)) {
        SetupText setup;
        std::string why;
        misses_ = 0;
        if (SetupText::parse(line, &setup, &why)) {
          if (hooks_.setup_of_read) hooks_.setup_of_read(line);
          ++read_setups_;
        } else {
          tell("the instrument's answer to SET? is no setup (" + why + "): the read is saved without it");
        }
        finish(now, true);
        break;
      }
      client_.answer_due(now, kSetupAnswerNs);
      if (!client_.answer_overdue(now)) break;
      // The read the key starts tells whether the instrument answers the program but not
      // SET?; a lost line, or one that brings nothing of the read either, tells nothing.
      doubt_ = !client_.lost();
      received_at_ = client_.system_received();
      finish(now, false);
      break;
    }
    case Step::Events: {
      if (client_.take_line(&line)) {
        events_came(line);
        if (doing_.kind == Kind::Save) {
          finish(now, true);
        } else {
          client_.ask(Command::AskSetup);
          step_ = Step::Setup;
        }
        break;
      }
      client_.answer_due(now, kAnswerNs);
      if (!client_.answer_overdue(now)) break;
      result_ = doing_.kind == Kind::Restore ? "restore of " + doing_.origin + ": the instrument did not answer"
                                             : "setup memory: the instrument did not answer";
      tell(result_);
      finish(now, false);
      break;
    }
    case Step::Setup: {
      if (client_.take_line(&line)) {
        setup_came(line);
        finish(now, true);
        break;
      }
      client_.answer_due(now, kSetupAnswerNs);
      if (!client_.answer_overdue(now)) break;
      result_ += ": its setup did not come back";
      tell(result_);
      finish(now, false);
      break;
    }
    case Step::GiveBack: {
      if (!client_.settled(now)) break;
      client_.give_key(keys);
      step_ = Step::Idle;
      // The restored setup is read at once, unless a read is asked already.
      if (!read_ && doing_.read_after && !is_read_key(keys.front_key())) keys.press('0');
      const bool was_read = read_;
      read_ = false;
      doing_ = Request{};
      changed();
      // The next request, or the setup of a read key at the front (the restore's own one),
      // before the hold sees the key.
      if (!was_read) {
        poll(m, waiting_for_key);
        return;
      }
      break;
    }
  }
  client_.update();
}

void SetupKeeper::judge_doubt() {
  if (!doubt_) return;
  doubt_ = false;
  if (client_.lost() || client_.system_received() == received_at_) return;
  // Twice in a row: once may be a silence that SET? fell into and the read came after.
  if (++misses_ < kMisses) return;
  gave_up_ = true;
  tell("the instrument did not answer SET?: reads are saved without its setup");
}

void SetupKeeper::begin_request(pc::Machine& m, uint64_t now) {
  doing_ = std::move(requests_.front());
  requests_.pop_front();
  const std::string what = doing_.kind == Kind::Restore ? "restore of " + doing_.origin
                           : doing_.kind == Kind::Save  ? "save of setup memory " + std::to_string(doing_.memory)
                                                        : "recall of setup memory " + std::to_string(doing_.memory);
  if (client_.lost()) {
    result_ = what + ": the line is lost, nothing sent";
    tell(result_);
    doing_ = Request{};
    return;
  }
  client_.begin(now);
  client_.hold_key(m.keyboard());
  errors_.clear();
  differences_.clear();
  result_ = what;
  client_.send(Command::ClearStatus);
  if (doing_.kind == Kind::Restore)
    for (const std::string& l : doing_.setup.lines()) client_.send(l);
  else
    client_.send(doing_.kind == Kind::Save ? save_setup(doing_.memory) : recall_setup(doing_.memory));
  client_.ask(Command::AskStatusAndEvents);
  step_ = Step::Events;
  changed();
}

void SetupKeeper::ask_read_setup(pc::Machine& m, uint64_t now) {
  if (hooks_.setup_of_read) hooks_.setup_of_read("");   // nothing of an earlier read stays
  asked_at_taken_ = m.keys_taken();
  if (client_.lost()) return;   // the read finds the line lost itself
  client_.begin(now);
  client_.hold_key(m.keyboard());
  client_.ask(Command::AskSetup);
  read_ = true;
  step_ = Step::ReadSetup;
}

void SetupKeeper::finish(uint64_t now, bool answered) {
  client_.end(now, answered ? serial::HostChannel::kSettledNs : serial::HostChannel::kQuietNs);
  step_ = Step::GiveBack;
}

void SetupKeeper::events_came(const std::string& line) {
  EventAnswer a;
  if (!parse_event_answer(line, &a))
    errors_ = "its errors' answer is none: " + line.substr(0, 60);
  else if (!a.events.empty())
    errors_ = joined(a.events, 3);
  else if (a.status != 0)
    errors_ = "event status " + std::to_string(a.status);
  if (doing_.kind == Kind::Save) {
    result_ = errors_.empty() ? "setup saved in memory " + std::to_string(doing_.memory)
                              : "setup not saved in memory " + std::to_string(doing_.memory) + ": " + errors_;
    tell(result_);
  }
}

void SetupKeeper::setup_came(const std::string& line) {
  SetupText taken;
  std::string why;
  const bool whole = SetupText::parse(line, &taken, &why);
  if (doing_.kind == Kind::Recall) {
    result_ = errors_.empty() ? "setup memory " + std::to_string(doing_.memory) + " recalled"
                              : "setup memory " + std::to_string(doing_.memory) + " not recalled: " + errors_;
    tell(result_);
    return;
  }
  ++restores_;
  if (!whole) {
    result_ += ": the setup read back is none (" + why + ")";
  } else {
    differences_ = setup_differences(doing_.setup, taken);
    result_ = "restored from " + doing_.origin + ": " +
              (differences_.empty() ? std::string("the instrument took every setting")
                                    : std::to_string(differences_.size()) + " differ: " +
                                          joined(differences_, 3));
  }
  if (!errors_.empty()) result_ += " (instrument: " + errors_ + ")";
  tell(result_);
}

uint64_t SetupKeeper::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  if (step_ == Step::Idle) return kNoDeadline;
  const uint64_t due = client_.due_ns() ? client_.due_ns() : kNoDeadline;
  return std::min(client_.next_due_ns(now_ns), due);
}

}  // namespace control
