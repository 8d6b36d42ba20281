// Reading the magnify window's samples alone at the program's key wait.
#include "control/live_zoom.h"

#include <algorithm>
#include <cstdio>

#include "control/acquisition_info.h"

namespace control {

namespace {

constexpr uint8_t kRedrawKey = 'Z';
// A block's line time, generously: a character is 0.52 ms at 19200 baud.
constexpr uint64_t kByteNs = 1'000'000;

}  // namespace

LiveZoom::LiveZoom(Engine& engine, ZoomTarget& target, Hooks hooks)
    : client_(engine, "live zoom", Precedence::Refresh), target_(target), hooks_(std::move(hooks)) {
  // While zoomed refreshes are under way, the line is its own between them.
  client_.keep_while([this] { return paused(); });
  zoom_label_ = target_.zoom_label(0);
}

LiveZoom::Part LiveZoom::part_for(int top, int end) {
  top = std::clamp(top, 0, kRecordPoints);
  end = std::clamp(end, top, kRecordPoints);
  // A peak-detect record's pair k is at points 2k and 2k + 1: the part holds whole pairs.
  const int first = top & ~1;
  const int last = std::min(kRecordPoints, (end + 1) & ~1);
  return Part{first, std::max(0, last - first)};
}

void LiveZoom::on_whole_read(uint16_t channels, uint64_t now_ns) {
  if (channels == 0) return;
  whole_at_ns_ = now_ns;
  count_.reset();   // the whole read's own count is not known here: the next refresh reads
  stopped_ = false;
  was_damaged_ = false;
  active_ = target_.view().on && hooks_.continuous && hooks_.continuous();
  if (hooks_.changed) hooks_.changed();
  client_.update();
}

bool LiveZoom::wanted(pc::Machine& m) const {
  (void)m;
  if (!active_ || !hooks_.continuous || !hooks_.continuous()) return false;
  const MagnifyView v = target_.view();
  return v.on && v.channels != 0;
}

std::string LiveZoom::strip_text(uint64_t now_ns) const {
  if (!active_) return was_damaged_ ? "live zoom: a block came damaged" : "";
  const std::string& zoom = zoom_label_;
  const unsigned age = unsigned((now_ns - std::min(now_ns, whole_at_ns_)) / 1'000'000'000);
  char text[64];
  std::snprintf(text, sizeof text, "live zoom %s: overview %u s old", zoom.c_str(), age);
  return text;
}

void LiveZoom::begin(pc::Machine& m, uint64_t now) {
  (void)m;
  client_.begin(now);
  // While the instrument is known to stand still, its count alone (the line stays quiet).
  count_only_ = stopped_ && count_;
  state_missing_ = false;
  client_.ask(count_only_ ? Command::AskCountShort : Command::AskStateAndCount);
  current_ = -1;
  restart_ = false;
  for (auto& c : came_) c.clear();
  step_ = Step::Count;
}

void LiveZoom::next_channel(uint64_t now) {
  (void)now;
  while (++current_ < 4 && (channels_ & (1u << current_)) == 0) {
  }
  if (current_ >= 4) return;
  client_.ask(read_part(current_, part_.first, part_.points));
}

void LiveZoom::finish(uint64_t now, bool damaged) {
  // The whole record again before anything else can read.
  client_.send(restart_ ? Command::WholeRangeAndRun : Command::WholeRange);
  // Every answer came, or a late rest of one may still come whole.
  client_.end(now, damaged ? serial::HostChannel::kQuietNs : serial::HostChannel::kSettledNs);
  if (damaged) {
    ++damaged_;
    was_damaged_ = true;
    if (hooks_.note) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "live zoom: the block of CH%d came damaged (not the %d points asked for); "
                    "the whole record is read again",
                    current_ + 1, part_.points);
      hooks_.note(current_ >= 0 && current_ < 4 ? text
                  : state_missing_
                      ? "live zoom: the acquisition state did not come; the whole record is read again"
                      : "live zoom: the acquisition count did not come; the whole record is read again");
    }
    for (auto& c : came_) c.clear();
    active_ = false;   // a whole read next, by the continuous reads
    if (hooks_.changed) hooks_.changed();
  }
  step_ = Step::GiveBack;
}

void LiveZoom::poll(pc::Machine& m, bool waiting_for_key) {
  step(m, waiting_for_key);
  client_.update();
}

void LiveZoom::step(pc::Machine& m, bool waiting_for_key) {
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (active_ && step_ == Step::Idle && !target_.view().on) {
    active_ = false;   // leaving the magnify view: whole reads again
    if (hooks_.changed) hooks_.changed();
  }
  if (step_ != Step::Idle) {
    client_.speak(now, keys);   // the program waits meanwhile
  }
  switch (step_) {
    case Step::Idle: {
      if (!waiting_for_key || (hooks_.ready && !hooks_.ready())) return;
      if (redraw_) {
        // The system's own drawing shows the samples that came, once the keyboard is free.
        if (keys.waiting()) return;
        keys.press(kRedrawKey);
        redraw_ = false;
        redraw_taken_ = m.keys_taken() + 1;
        return;
      }
      if (m.keys_taken() < redraw_taken_) return;
      if (!wanted(m) || keys.waiting() || now < next_ask_ns_) return;
      if (!client_.may_begin()) return;
      const uint64_t second = (now - std::min(now, whole_at_ns_)) / 1'000'000'000;
      if (second != shown_second_) {
        shown_second_ = second;
        if (hooks_.changed) hooks_.changed();
      }
      begin(m, now);
      return;
    }
    case Step::Count: {
      std::string line;
      while (client_.take_line(&line)) {
        AcquireAnswer a;
        if (!parse_acquire_answer(line, &a) || !a.numacq) continue;
        // A count asked alone (the instrument known to stand still) keeps the state known;
        // an answer that left out the state asked for says nothing: unknown, never running.
        const std::optional<bool> state = count_only_ ? std::optional<bool>(false) : a.running;
        const bool running = state.value_or(false);
        stopped_ = state.has_value() && !running;
        // Nothing changed, nothing read: the same acquisition, the same window and channels.
        // (In scan mode a running instrument's count stays 0: it is read at every refresh.)
        const MagnifyView view = target_.view();
        const Part part = part_for(view.top, view.end);
        const uint16_t channels = view.channels;
        const bool moved = !count_ || *a.numacq != *count_;
        const bool same_view = part.first == part_.first && part.points == part_.points &&
                               channels == channels_;
        if (moved) stopped_ = false;   // it ran meanwhile: the state is asked again
        if (!moved && same_view && !(running && *a.numacq == 0)) {
          client_.end(now, serial::HostChannel::kSettledNs);
          next_ask_ns_ = now + (running ? kRunningAskNs : kAskNs);
          step_ = Step::GiveBack;
          return;
        }
        channels_ = channels;
        part_ = part;
        zoom_label_ = target_.zoom_label(view.zoom);
        int n = 0;
        for (int ch = 0; ch < 4; ++ch) n += (channels_ >> ch) & 1;
        if (n > 1 && hooks_.one_trigger && hooks_.one_trigger()) {
          if (!state) {
            // Whether the blocks would come from one acquisition cannot be known.
            state_missing_ = true;
            finish(now, true);
            return;
          }
          if (running) {
            client_.send(Command::Stop);
            restart_ = true;
          }
        }
        asked_count_ = a.numacq;
        current_ = -1;
        next_channel(now);
        step_ = Step::Blocks;
        return;
      }
      client_.answer_due(now, kAnswerNs);
      if (client_.answer_overdue(now)) finish(now, true);
      return;
    }
    case Step::Blocks: {
      std::string data;
      if (client_.take_block(&data)) {
        // The block's own length must be the part asked for.
        if (data.size() != size_t(part_.points) || client_.errors() != 0) {
          finish(now, true);
          return;
        }
        came_[size_t(current_)] = std::move(data);
        next_channel(now);
        if (current_ >= 4) {
          count_ = restart_ ? std::nullopt : asked_count_;
          finish(now, false);
        }
        return;
      }
      client_.answer_due(now, kAnswerNs + uint64_t(part_.points) * kByteNs);
      if (client_.answer_overdue(now)) finish(now, true);
      return;
    }
    case Step::GiveBack: {
      if (!client_.settled(now)) return;
      bool any = false;
      for (int ch = 0; ch < 4; ++ch) {
        const std::string& c = came_[size_t(ch)];
        if (c.empty()) continue;
        target_.put(ch, part_.first, c);
        any = true;
      }
      for (auto& c : came_) c.clear();
      if (any) {
        ++refreshes_;
        redraw_ = true;
      }
      client_.give_key(keys);
      step_ = Step::Idle;
      if (hooks_.changed) hooks_.changed();
      return;
    }
  }
}

void LiveZoom::release_at_exit(pc::Machine& m) {
  // Between refreshes the range is the whole record already; so it is once the set-back of
  // a refresh has gone out.
  if (step_ == Step::Idle || (step_ == Step::GiveBack && client_.sent())) return;
  // On the machine's clock, which rests in real time on a real run.
  const uint64_t deadline = m.clock().now_ns() + 300'000'000;
  client_.begin(m.clock().now_ns());
  client_.send(restart_ ? Command::WholeRangeAndRun : Command::WholeRange);
  while (!client_.sent() && m.clock().now_ns() < deadline) {
    client_.pump(m.clock().now_ns());
    m.clock().rest(200'000);
  }
  client_.end(m.clock().now_ns(), serial::HostChannel::kSettledNs);
  step_ = Step::Idle;
}

uint64_t LiveZoom::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  (void)m;
  switch (step_) {
    case Step::Idle:
      if (!active_) return kNoDeadline;
      return std::max(now_ns, std::min(next_ask_ns_, now_ns + 1'000'000'000));
    case Step::Count:
    case Step::Blocks: {
      const uint64_t due = client_.due_ns() ? client_.due_ns() : kNoDeadline;
      return std::min(client_.next_due_ns(now_ns), due);
    }
    case Step::GiveBack: return client_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace control
