// The status strip's rows and their drawing.
#include "ui/status_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/viewer_state.h"
#include "ui/text_fit.h"

namespace ui {
namespace {

// A path (or "path: reason") in `width` columns: the path loses its front.
std::string fit_front(const std::string& s, size_t width) { return fit_path_text(s, 0, width); }

}  // namespace

StatusStrip::StatusStrip(std::string port, const ActivityTitle& activity, const Cursors& cursors,
                         const MeasureSettings& settings, RecordOf record, const ReadTally* tally)
    : port_(std::move(port)),
      activity_(activity),
      cursors_(cursors),
      settings_(settings),
      record_(std::move(record)),
      tally_(tally) {}

void StatusStrip::on_read(uint16_t channels) {
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0 || !record_) continue;
    records_[ch] = record_(ch);
  }
  last_read_ = channels;
  any_read_ = true;
  opinions_ = {};   // they were of the read before
  if (!RxLost) failure_.clear();   // a lost line stays said until a read works again
  ++generation_;
}

void StatusStrip::set_opinion(unsigned ch, std::string text, bool differs) {
  opinions_[ch & 3] = Opinion{std::move(text), differs};
  ++generation_;
}

void StatusStrip::set_continuous(bool on, unsigned count) {
  if (on == continuous_ && count == count_) return;
  continuous_ = on;
  count_ = count;
  ++generation_;
}

void StatusStrip::set_saved(const std::string& path) {
  saved_ = path;
  note_.clear();
  ++generation_;
}

void StatusStrip::set_note(const std::string& text, bool error) {
  note_ = text;
  note_error_ = error;
  ++generation_;
}

void StatusStrip::set_acquisition(const std::string& text, bool busy) {
  if (text == acquisition_ && busy == acquisition_busy_) return;
  acquisition_ = text;
  acquisition_busy_ = busy;
  ++generation_;
}

void StatusStrip::set_live_zoom(const std::string& text) {
  if (text == live_zoom_) return;
  live_zoom_ = text;
  ++generation_;
}

void StatusStrip::set_line_failure(const std::string& text) {
  failure_ = text;
  ++generation_;
}

uint64_t StatusStrip::generation() const {
  const uint64_t progress = activity_.generation() - activity_.state_generation();
  if (progress != progress_seen_) {
    const uint64_t now = now_ns_ ? now_ns_() : 0;
    if (!now_ns_ || now - std::min(now, progress_at_ns_) >= progress_interval_ns_) {
      progress_seen_ = progress;
      progress_at_ns_ = now;
      ++progress_shown_;
    }
  }
  // A move of the magnify window redraws the picture, which composes the strip again.
  return generation_ + activity_.state_generation() + progress_shown_ + cursors_.generation() +
         settings_.generation() + (tally_ ? tally_->generation : 0);
}

// What the line row says while nothing is going on.
std::string StatusStrip::idle_text() const {
  if (RxLost) return "line lost: the last read is not whole";
  if (!any_read_) return "press 0 to read the instrument, F1 for help";
  return "ready";
}

StatusStrip::Row StatusStrip::line_row() const {
  Row row;
  std::string doing;
  const std::string silent = activity_.silence_text();
  if (!silent.empty()) {
    doing = silent;
  } else if (activity_.detecting()) {
    doing = "detecting the instrument...";
  } else if (activity_.not_found()) {
    doing = "not found: " + activity_.not_found_why();
  } else if (activity_.reading_channel()) {
    doing = activity_.reading_text() + "  SPACE stops, ESC quits";
  } else if (!activity_.awaited().empty()) {
    doing = activity_.doing();
  } else if (!activity_.found()) {
    doing = "waiting for the instrument";
  } else {
    doing = idle_text();
  }
  const bool waiting = activity_.found() && !activity_.detecting() && activity_.awaited().empty() &&
                       silent.empty();
  if (waiting && acquisition_busy_) doing = acquisition_;
  if (!read_stop_.empty()) doing = read_stop_;
  if (!hardcopy_.empty()) doing = hardcopy_;
  std::string cont;
  if (continuous_) cont = "continuous: " + std::to_string(count_) + (count_ == 1 ? " read" : " reads");
  if (continuous_ && !live_zoom_.empty()) cont = live_zoom_ + "; " + cont.substr(12);
  if (!instrument_state_.empty())
    cont = "instrument " + instrument_state_ + (cont.empty() ? "" : ", " + cont);
  // Passes and failures against the limits and the mask, on every page.
  if (tally_ && tally_->judging)
    cont += (cont.empty() ? "" : ", ") + std::string("pass ") + std::to_string(tally_->passed) +
            " fail " + std::to_string(tally_->failed);
  const size_t used = doing.size() + cont.size() + 4;
  const size_t room = used < size_t(kColumns) ? kColumns - used : 0;
  std::string port = fit_front(port_, std::min<size_t>(room, 40));
  if (!instrument_.empty() && port.size() + 1 + instrument_.size() <= room)
    port += " " + instrument_;
  // What the program does gives way to the right-hand part where both do not fit.
  const size_t right = cont.empty() ? 0 : cont.size() + 2;
  const size_t doing_room = size_t(kColumns) > port.size() + 2 + right
                                ? size_t(kColumns) - port.size() - 2 - right
                                : 0;
  if (doing.size() > doing_room) doing.resize(doing_room);
  row.push_back({0, port, ValColor});
  row.push_back({int(port.size()) + 2, doing, TtlColor});
  if (!cont.empty()) row.push_back({kColumns - int(cont.size()), cont, ValColor});
  // The last read's acquisition after what the program does, where it fits.
  const int after = int(port.size()) + 2 + int(doing.size()) + 2;
  const int end = cont.empty() ? kColumns : kColumns - int(cont.size()) - 2;
  // Its parts go from the end (", acquisition 57", ", sample") where the whole does not fit.
  std::string acq = acquisition_busy_ ? std::string() : acquisition_;
  while (!acq.empty() && after + int(acq.size()) > end) {
    const size_t cut = acq.rfind(", ");
    acq = cut == std::string::npos ? std::string() : acq.substr(0, cut);
  }
  if (!acq.empty()) row.push_back({after, acq, ValColor});
  return row;
}

bool StatusStrip::place_note(std::array<Row, kRows>& r) const {
  std::string text;
  int colour = TtlColor;
  if (!failure_.empty()) {
    text = failure_;
    if (text[0] == ' ') text.erase(0, 1);
    colour = ErrColor;
  } else if (!note_.empty()) {
    text = note_;
    colour = note_error_ ? ErrColor : TtlColor;
  } else if (!saved_.empty()) {
    text = "saved " + saved_;
  } else {
    return false;
  }
  // Rows 2 and 3 give their hints' places (left of the page and the gate) to the rest.
  std::vector<size_t> widths = {size_t(kColumns)};
  const bool time_hint = !cursors_.at(0) && !cursors_.at(1);
  if (time_hint) widths.push_back(kHintColumns);
  if (time_hint && !cursors_.any_volts()) widths.push_back(kHintColumns);
  const std::vector<std::string> lines = wrap_lines(text, widths);
  if (lines.size() > widths.size()) {
    // Too long even so: a path loses its front, the reason stays; other text ends at a
    // word, marked as shortened.
    std::string shown = fit_front(text, kColumns);
    if (shown == text.substr(0, kColumns)) shown = wrap_lines(text, {kColumns - 4})[0] + " ...";
    r[1] = {{0, shown, colour}};
    return true;
  }
  r[1] = {{0, lines[0], colour}};
  for (size_t i = 1; i < lines.size(); ++i) r[1 + i].front() = Segment{0, lines[i], colour};
  return true;
}

std::array<StatusStrip::Row, StatusStrip::kRows> StatusStrip::rows() const {
  std::array<Row, kRows> r;
  r[0] = line_row();
  r[2] = cursor_row();
  r[3] = volts_cursor_row();
  place_note(r);
  r[4] = head_row();
  const std::array<records::Measurements, 4> m = measure_gated();
  int at = 5;
  for (int ch = 0; ch < 4; ++ch)
    if (DispWave[ch] == 1) r[at++] = channel_row(ch, m);
  return r;
}

std::vector<std::string> StatusStrip::text_rows() const {
  std::vector<std::string> out;
  for (const Row& row : rows()) {
    std::string line;
    for (const Segment& s : row) {
      if (int(line.size()) < s.column) line.resize(size_t(s.column), ' ');
      line += s.text;
    }
    out.push_back(line.substr(0, kColumns));
  }
  return out;
}

void StatusStrip::draw(RgbCanvas& canvas, int top, const pc::Framebuffer& fb) const {
  canvas.fill(0, top, canvas.width() - 1, top + kHeight - 1, palette_rgb(fb, BackColor));
  canvas.fill(0, top, canvas.width() - 1, top, palette_rgb(fb, ScaleColor1));
  int y = top + 3;
  for (const Row& row : rows()) {
    for (const Segment& s : row) canvas.text(s.column * 8, y, s.text, palette_rgb(fb, s.colour));
    y += kRowHeight;
  }
}

}  // namespace ui
