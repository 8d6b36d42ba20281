// Reading the instrument's math trace and reference memories, and storing one there.
#include "control/own_waveforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/commands.h"

namespace control {

OwnWaveforms::OwnWaveforms(Engine& engine, Hooks hooks)
    : client_(engine, "own waveforms", Precedence::Asked), hooks_(std::move(hooks)) {
  client_.keep_while([this] { return step_ != Step::Idle; });
}

void OwnWaveforms::read(const std::vector<OwnSource>& sources) {
  for (OwnSource s : sources) jobs_.push_back(Job{s, false, {}, {}});
}

void OwnWaveforms::send(OwnSource ref, const WaveformScaling& scaling, std::vector<int16_t> levels) {
  jobs_.push_back(Job{ref, true, scaling, std::move(levels)});
}

std::string OwnWaveforms::doing() const {
  if (step_ == Step::Idle && jobs_.empty()) return "";
  const Job& j = step_ == Step::Idle ? jobs_.front() : job_;
  return std::string(j.send ? "sending a saved read to " : "reading the instrument's ") +
         own_source_name(j.source);
}

bool OwnWaveforms::damaged(OwnWaveform* w) {
  if (client_.errors() == 0) return false;
  w->problem = "characters came damaged (parity or framing errors)";
  return true;
}

void OwnWaveforms::start_job(uint64_t now) {
  got_ = OwnWaveform{};
  got_.source = job_.source;
  if (job_.send) {
    client_.send(store_waveform(job_.source, job_.scaling, job_.levels));
    step_ = Step::Store;
    return;
  }
  if (job_.source == OwnSource::Math) {
    client_.ask(Command::AskMathDefinition);
    step_ = Step::Define;
    return;
  }
  client_.ask(own_preamble_query(job_.source));
  step_ = Step::Preamble;
  (void)now;
}

void OwnWaveforms::next_job(uint64_t now) {
  while (cut_ && !jobs_.empty()) {
    const Job j = std::move(jobs_.front());
    jobs_.pop_front();
    const std::string why = "not read: the line was still busy with a curve cut short";
    if (j.send && hooks_.sent)
      hooks_.sent(j.source, false, std::string("not sent to ") + own_source_name(j.source) + ": " + why);
    if (!j.send && hooks_.read) {
      OwnWaveform w;
      w.source = j.source;
      w.problem = why;
      hooks_.read(w);
    }
  }
  if (!jobs_.empty()) {
    job_ = std::move(jobs_.front());
    jobs_.pop_front();
    start_job(now);
    return;
  }
  client_.send(Command::SourceBack);
  client_.end(now, cut_ ? serial::HostChannel::kQuietNs : serial::HostChannel::kSettledNs);
  cut_ = false;
  step_ = Step::GiveBack;
}

void OwnWaveforms::finish(OwnWaveform w, uint64_t now) {
  if (job_.send) {
    std::string why;
    const bool stored = w.whole() && same_waveform(job_.scaling, job_.levels, w, &why);
    const std::string name = own_source_name(job_.source);
    const std::string text =
        stored ? "sent to " + name + " and read back equal"
               : "sent to " + name + " but not stored as sent: " + (w.whole() ? why : w.problem);
    if (hooks_.sent) hooks_.sent(job_.source, stored, text);
  } else if (hooks_.read) {
    hooks_.read(w);
  }
  next_job(now);
}

void OwnWaveforms::poll(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (step_ != Step::Idle) {
    client_.pump(now);
    if (keys.waiting() && !keys.held()) client_.hold_key(keys);   // the program waits meanwhile
  }
  std::string line, block;
  switch (step_) {
    case Step::Idle:
      if (jobs_.empty() || !waiting_for_key) return;
      if ((hooks_.ready && !hooks_.ready()) || !client_.may_begin()) return;
      if (client_.lost()) return;   // the program opens a lost line again with its own break
      client_.begin(now);
      if (keys.waiting() && !keys.held()) client_.hold_key(keys);
      client_.update();
      next_job(now);
      return;
    case Step::Define:
      if (client_.take_line(&line)) {
        const size_t q = line.find('"'), r = line.rfind('"');
        got_.definition = q != std::string::npos && r > q ? line.substr(q + 1, r - q - 1) : "";
      } else {
        client_.answer_due(now, kAnswerNs);
        if (!client_.answer_overdue(now)) return;
      }
      client_.ask(own_preamble_query(job_.source));
      step_ = Step::Preamble;
      return;
    case Step::Store:
      if (!client_.sent()) return;
      client_.ask(own_preamble_query(job_.source));   // read back what the memory holds
      step_ = Step::Preamble;
      return;
    case Step::Preamble: {
      if (!client_.take_line(&line)) {
        client_.answer_due(now, kAnswerNs);
        if (!client_.answer_overdue(now)) return;
        got_.problem = is_reference(job_.source)
                           ? "empty (the memory holds no waveform: no preamble came)"
                           : "not shown on the instrument (no preamble came)";
        finish(std::move(got_), now);
        return;
      }
      std::string why;
      if (damaged(&got_)) {
        finish(std::move(got_), now);
        return;
      }
      if (!parse_waveform_preamble(line, &got_.scaling, &why)) {
        got_.problem = why;
        finish(std::move(got_), now);
        return;
      }
      if (got_.scaling.ascii) {
        got_.problem = "its data are ASCII, not a block";
        finish(std::move(got_), now);
        return;
      }
      client_.ask(Command::AskCurve);
      step_ = Step::Curve;
      return;
    }
    case Step::Curve: {
      if (!client_.take_block(&block)) {
        client_.answer_due(now, kBlockNs);
        if (!client_.answer_overdue(now)) return;
        got_.problem = "its curve was cut short (the block did not come whole)";
        // What is still on its way would stand in front of the next answers: the rest is
        // not read, and the line is left to go quiet.
        cut_ = true;
        finish(std::move(got_), now);
        return;
      }
      std::string why;
      if (!damaged(&got_) && !block_levels(block, got_.scaling, &got_.levels, &why))
        got_.problem = "a preamble that does not fit its block: " + why;
      if (!got_.whole()) got_.levels.clear();
      finish(std::move(got_), now);
      return;
    }
    case Step::GiveBack:
      if (!client_.settled(now)) return;
      client_.give_key(keys);
      step_ = Step::Idle;
      client_.update();
      return;
  }
}

uint64_t OwnWaveforms::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  switch (step_) {
    case Step::Idle: return kNoDeadline;   // asked, it acts at the program's next key wait
    case Step::Store: return client_.next_due_ns(now_ns);
    case Step::Define:
    case Step::Preamble:
    case Step::Curve:
      return std::min(client_.next_due_ns(now_ns), client_.due_ns() ? client_.due_ns() : kNoDeadline);
    case Step::GiveBack: return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

bool same_waveform(const WaveformScaling& sent, const std::vector<int16_t>& sent_levels,
                   const OwnWaveform& back, std::string* why) {
  if (back.levels.size() != sent_levels.size()) {
    if (why)
      *why = "it holds " + std::to_string(back.levels.size()) + " points of the " +
             std::to_string(sent_levels.size()) + " sent";
    return false;
  }
  const double tolerance = 0.5 * std::min(std::fabs(sent.ymult), std::fabs(back.scaling.ymult));
  for (size_t i = 0; i < sent_levels.size(); ++i) {
    const double a = value_of_level(sent, sent_levels[i]);
    const double b = value_of_level(back.scaling, back.levels[i]);
    if (std::fabs(a - b) > tolerance) {
      if (why) {
        char text[96];
        std::snprintf(text, sizeof text, "point %zu is %.6g, %.6g was sent", i + 1, b, a);
        *why = text;
      }
      return false;
    }
  }
  const double dx = std::fabs(sent.xincr - back.scaling.xincr);
  if (dx > 0.01 * std::fabs(sent.xincr)) {
    if (why) *why = "its time base differs from the one sent";
    return false;
  }
  return true;
}

}  // namespace control
