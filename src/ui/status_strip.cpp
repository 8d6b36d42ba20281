// The status strip's rows and their drawing.
#include "ui/status_strip.h"

#include <cmath>
#include <cstdio>

#include "export/measurements.h"
#include "state/viewer_state.h"

namespace ui {
namespace {

// Columns of the channel rows: name, four measurements, volts at A, at B, and B - A.
constexpr int kValueColumns[7] = {5, 14, 23, 32, 42, 51, 60};
constexpr const char* kHeads[7] = {"Vpp", "mean", "RMS", "freq", "at A", "at B", "B-A"};

std::string fit_front(const std::string& s, size_t width) {
  if (s.size() <= width) return s;
  if (width <= 3) return s.substr(s.size() - width);
  return "..." + s.substr(s.size() - (width - 3));
}

}  // namespace

std::string si_text(const std::optional<double>& v, const char* unit) {
  if (!v || !std::isfinite(*v)) return "";
  static const char* kPrefix[] = {"p", "n", "u", "m", "", "k", "M", "G"};
  double a = std::fabs(*v);
  if (a < 1e-12) return std::string("0") + unit;
  int p = 4;
  while (a >= 1000 && p < 7) a /= 1000, ++p;
  while (a < 1 && p > 0) a *= 1000, --p;
  // Three significant digits; a value that rounds up to 1000 takes the next prefix.
  int decimals = a < 9.995 ? 2 : a < 99.95 ? 1 : 0;
  if (a >= 999.5 && p < 7) a /= 1000, ++p, decimals = 2;
  char text[32];
  std::snprintf(text, sizeof text, "%s%.*f%s%s", *v < 0 ? "-" : "", decimals, a, kPrefix[p],
                unit);
  return text;
}

StatusStrip::StatusStrip(std::string port, const ActivityTitle& activity, const Cursors& cursors,
                         RecordOf record)
    : port_(std::move(port)), activity_(activity), cursors_(cursors), record_(std::move(record)) {}

void StatusStrip::on_read(uint16_t channels) {
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0 || !record_) continue;
    records_[ch] = record_(ch);
    const auto& r = *records_[ch];
    measured_[ch] = records::measure(r.levels.data(), r.levels.size(), records::record_scale(r));
  }
  last_read_ = channels;
  any_read_ = true;
  failure_.clear();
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

void StatusStrip::set_line_failure(const std::string& text) {
  failure_ = text;
  ++generation_;
}

uint64_t StatusStrip::generation() const {
  return generation_ + activity_.generation() + cursors_.generation();
}

StatusStrip::Row StatusStrip::line_row() const {
  Row row;
  std::string doing;
  if (activity_.detecting()) {
    doing = "detecting the instrument...";
  } else if (const unsigned ch = activity_.reading_channel()) {
    char text[48];
    std::snprintf(text, sizeof text, "reading CH%u: %u%%  any key stops", ch, activity_.percent());
    doing = text;
  } else if (!activity_.found()) {
    doing = "waiting for the instrument";
  } else if (!any_read_) {
    doing = "press 0 to read the instrument, F1 for help";
  } else {
    doing = "ready";
  }
  std::string cont;
  if (continuous_) cont = "continuous: " + std::to_string(count_) + (count_ == 1 ? " read" : " reads");
  const size_t room = kColumns - doing.size() - cont.size() - 4;
  const std::string port = fit_front(port_, std::min<size_t>(room, 40));
  row.push_back({0, port, ValColor});
  row.push_back({int(port.size()) + 2, doing, TtlColor});
  if (!cont.empty()) row.push_back({kColumns - int(cont.size()), cont, ValColor});
  return row;
}

StatusStrip::Row StatusStrip::note_row() const {
  if (!failure_.empty()) {
    std::string t = failure_;
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return {{0, fit_front(t, kColumns), ErrColor}};
  }
  if (!note_.empty()) return {{0, fit_front(note_, kColumns), note_error_ ? ErrColor : TtlColor}};
  if (!saved_.empty()) return {{0, "saved " + fit_front(saved_, kColumns - 6), TtlColor}};
  return {};
}

StatusStrip::Row StatusStrip::cursor_row() const {
  const auto a = cursors_.at(0), b = cursors_.at(1);
  if (!a && !b) return {{0, "cursors: left and right mouse button", TtlColor}};
  Row row;
  char text[64];
  int col = 0;
  if (a) {
    std::snprintf(text, sizeof text, "A %d", *a);
    row.push_back({col, text, ValColor});
  }
  col = 8;
  if (b) {
    std::snprintf(text, sizeof text, "B %d", *b);
    row.push_back({col, text, ValColor});
  }
  if (a && b) {
    // The time base is the same for every channel of a read; take it from any record.
    std::optional<double> dt_s;
    for (const auto& r : records_)
      if (r)
        if (const auto s = records::record_scale(*r).sample_interval_s) dt_s = *s * (*b - *a);
    std::optional<double> inv;
    if (dt_s && *dt_s != 0) inv = 1.0 / std::fabs(*dt_s);
    row.push_back({18, "dT " + si_text(dt_s, "s"), ValColor});
    row.push_back({32, "1/dT " + si_text(inv, "Hz"), ValColor});
  }
  return row;
}

StatusStrip::Row StatusStrip::channel_row(int ch) const {
  char name[16];
  std::snprintf(name, sizeof name, "CH%d", ch + 1);
  Row row{{0, name, ChColor[ch]}};
  if (!records_[ch]) return row;
  const records::Measurements& m = measured_[ch];
  const std::string values[4] = {si_text(m.vpp_v, "V"), si_text(m.mean_v, "V"),
                                 si_text(m.rms_v, "V"), si_text(m.frequency_hz, "Hz")};
  for (int i = 0; i < 4; ++i) row.push_back({kValueColumns[i], values[i], ValColor});
  const auto a = cursors_.at(0), b = cursors_.at(1);
  std::optional<double> va, vb, d;
  if (a) va = records::volts_at(*records_[ch], size_t(*a));
  if (b) vb = records::volts_at(*records_[ch], size_t(*b));
  if (va && vb) d = *vb - *va;
  row.push_back({kValueColumns[4], si_text(va, "V"), ValColor});
  row.push_back({kValueColumns[5], si_text(vb, "V"), ValColor});
  row.push_back({kValueColumns[6], si_text(d, "V"), ValColor});
  return row;
}

std::array<StatusStrip::Row, StatusStrip::kRows> StatusStrip::rows() const {
  std::array<Row, kRows> r;
  r[0] = line_row();
  r[1] = note_row();
  r[2] = cursor_row();
  for (int i = 0; i < 7; ++i)
    if (i < 4 || cursors_.any()) r[3].push_back({kValueColumns[i], kHeads[i], TtlColor});
  int at = 4;
  for (int ch = 0; ch < 4; ++ch)
    if (DispWave[ch] == 1) r[at++] = channel_row(ch);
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
