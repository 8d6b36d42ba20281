// Reading the magnify window's samples alone at the program's key wait.
#include "ui/live_zoom.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "state/viewer_state.h"
#include "ui/acquisition_info.h"

namespace ui {

namespace {

constexpr uint8_t kRedrawKey = 'Z';
// A block's line time, generously: a character is 0.52 ms at 19200 baud.
constexpr uint64_t kByteNs = 1'000'000;

uint16_t shown_channels() {
  uint16_t mask = 0;
  for (int ch = 0; ch < 4; ++ch)
    if (DispWave[ch] == 1 && TdsDispCH[ch] != 0) mask = uint16_t(mask | (1u << ch));
  return mask;
}

}  // namespace

LiveZoom::LiveZoom(serial::HostChannel& channel, Hooks hooks)
    : channel_(channel), hooks_(std::move(hooks)) {}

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
  for (int ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0) continue;
    std::copy(Curve[ch], Curve[ch] + kRecordPoints, whole_[size_t(ch)].begin());
    zoomed_ = uint16_t(zoomed_ & ~(1u << ch));
  }
  count_.reset();   // the whole read's own count is not known here: the next refresh reads
  stopped_ = false;
  was_damaged_ = false;
  active_ = MagType == 1 && hooks_.continuous && hooks_.continuous();
  if (hooks_.changed) hooks_.changed();
}

void LiveZoom::swap_whole() {
  for (int ch = 0; ch < 4; ++ch)
    if (zoomed_ & (1u << ch))
      std::swap_ranges(Curve[ch], Curve[ch] + kRecordPoints, whole_[size_t(ch)].begin());
}

bool LiveZoom::wanted(pc::Machine& m) const {
  (void)m;
  return active_ && MagType == 1 && hooks_.continuous && hooks_.continuous() &&
         shown_channels() != 0;
}

std::string LiveZoom::strip_text(uint64_t now_ns) const {
  if (!active_) return was_damaged_ ? "live zoom: a block came damaged" : "";
  std::string zoom = zoom_ < 4 ? DispMagR[zoom_] : "";
  while (!zoom.empty() && zoom.back() == ' ') zoom.pop_back();   // the table pads to four
  const unsigned age = unsigned((now_ns - std::min(now_ns, whole_at_ns_)) / 1'000'000'000);
  char text[64];
  std::snprintf(text, sizeof text, "live zoom %s: overview %u s old", zoom.c_str(), age);
  return text;
}

void LiveZoom::begin(pc::Machine& m, uint64_t now) {
  (void)m;
  channel_.begin(now);
  // While the instrument is known to stand still, its count alone (the line stays quiet).
  count_only_ = stopped_ && count_;
  state_missing_ = false;
  channel_.send(count_only_ ? "ACQ:NUMAC?" : "ACQ:STATE?;NUMAC?");
  due_ns_ = 0;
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
  char line[64];
  std::snprintf(line, sizeof line, "DAT:SOU CH%d;STAR %d;STOP %d;:CURV?", current_ + 1,
                part_.first + 1, part_.first + part_.points);
  channel_.send(line);
  due_ns_ = 0;
}

void LiveZoom::finish(uint64_t now, bool damaged) {
  // The whole record again before anything else can read.
  channel_.send(restart_ ? "DAT:STAR 1;STOP 2500;:ACQ:STATE RUN" : "DAT:STAR 1;STOP 2500");
  // Every answer came, or a late rest of one may still come whole.
  channel_.end(now, damaged ? serial::HostChannel::kQuietNs : serial::HostChannel::kSettledNs);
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
  const uint64_t now = m.clock().now_ns();
  pc::Keyboard& keys = m.keyboard();
  if (MagType != 1 && active_ && step_ == Step::Idle) {
    active_ = false;   // leaving the magnify view: whole reads again
    if (hooks_.changed) hooks_.changed();
  }
  if (step_ != Step::Idle) {
    channel_.pump(now);
    if (keys.waiting() && !keys.held()) keys.hold(true);   // the program waits meanwhile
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
      if ((hooks_.line_free && !hooks_.line_free()) || channel_.in_use()) return;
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
      while (channel_.take_line(&line)) {
        AcquireAnswer a;
        if (!parse_acquire_answer(line, &a) || !a.numacq) continue;
        // A count asked alone (the instrument known to stand still) keeps the state known;
        // an answer that left out the state asked for says nothing: unknown, never running.
        const std::optional<bool> state = count_only_ ? std::optional<bool>(false) : a.running;
        const bool running = state.value_or(false);
        stopped_ = state.has_value() && !running;
        // Nothing changed, nothing read: the same acquisition, the same window and channels.
        // (In scan mode a running instrument's count stays 0: it is read at every refresh.)
        const Part part = part_for(MagTop, MagEnd);
        const uint16_t channels = shown_channels();
        const bool moved = !count_ || *a.numacq != *count_;
        const bool same_view = part.first == part_.first && part.points == part_.points &&
                               channels == channels_;
        if (moved) stopped_ = false;   // it ran meanwhile: the state is asked again
        if (!moved && same_view && !(running && *a.numacq == 0)) {
          channel_.end(now, serial::HostChannel::kSettledNs);
          next_ask_ns_ = now + (running ? kRunningAskNs : kAskNs);
          step_ = Step::GiveBack;
          return;
        }
        channels_ = channels;
        part_ = part;
        zoom_ = MagMode;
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
            channel_.send("ACQ:STATE STOP");
            restart_ = true;
          }
        }
        asked_count_ = a.numacq;
        current_ = -1;
        next_channel(now);
        step_ = Step::Blocks;
        return;
      }
      if (due_ns_ == 0 && channel_.sent()) due_ns_ = now + kAnswerNs;
      if (due_ns_ && now >= due_ns_) finish(now, true);
      return;
    }
    case Step::Blocks: {
      std::string data;
      if (channel_.take_block(&data)) {
        // The block's own length must be the part asked for.
        if (data.size() != size_t(part_.points) || channel_.errors() != 0) {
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
      if (due_ns_ == 0 && channel_.sent()) due_ns_ = now + kAnswerNs + uint64_t(part_.points) * kByteNs;
      if (due_ns_ && now >= due_ns_) finish(now, true);
      return;
    }
    case Step::GiveBack: {
      if (!channel_.settled(now)) return;
      bool any = false;
      for (int ch = 0; ch < 4; ++ch) {
        const std::string& c = came_[size_t(ch)];
        if (c.empty()) continue;
        for (size_t i = 0; i < c.size(); ++i)
          Curve[ch][size_t(part_.first) + i] = static_cast<signed char>(c[i]);
        zoomed_ = uint16_t(zoomed_ | (1u << ch));
        any = true;
      }
      for (auto& c : came_) c.clear();
      if (any) {
        ++refreshes_;
        redraw_ = true;
      }
      if (keys.held()) keys.hold(false);
      step_ = Step::Idle;
      if (hooks_.changed) hooks_.changed();
      return;
    }
  }
}

void LiveZoom::release_at_exit(pc::Machine& m) {
  // Between refreshes the range is the whole record already; so it is once the set-back of
  // a refresh has gone out.
  if (step_ == Step::Idle || (step_ == Step::GiveBack && channel_.sent())) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  channel_.begin(m.clock().now_ns());
  channel_.send(restart_ ? "DAT:STAR 1;STOP 2500;:ACQ:STATE RUN" : "DAT:STAR 1;STOP 2500");
  while (!channel_.sent() && std::chrono::steady_clock::now() < deadline) {
    channel_.pump(m.clock().now_ns());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  channel_.end(m.clock().now_ns(), serial::HostChannel::kSettledNs);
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
      const uint64_t due = due_ns_ ? due_ns_ : kNoDeadline;
      return std::min(channel_.next_due_ns(now_ns), due);
    }
    case Step::GiveBack: return channel_.next_due_ns(now_ns);
  }
  return now_ns;
}

}  // namespace ui
