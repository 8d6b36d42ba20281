// The views' state, the host keys that change it, and the math and reference traces over
// the system's picture. Spectra and math traces are made again only when a read or a choice
// changed them.
#include "ui/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/viewer_state.h"
#include "ui/cursors.h"
#include "ui/plot.h"

namespace ui {
namespace {

constexpr std::array<std::array<int, 2>, kSourcePairs> kPairs = {{
    {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3},
    {1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {3, 2},
}};
constexpr size_t kMinZoomBins = 16;

std::string channel_name(int ch) { return "CH" + std::to_string(ch + 1); }

// The main window's geometry for traces: its centre line and pixels per sample level.
struct TraceGeometry {
  TraceArea area;
  int centre;
  int per_level;
};

TraceGeometry trace_geometry() {
  TraceGeometry g{trace_area(), 0, 1};
  const uint16_t layout = MagType != 0 ? MagDispType : (DispType < 3 ? DispType : 0);
  g.centre = sBaseY + Sp[layout].yc;
  g.per_level = Sp[layout].ys / 250;
  return g;
}

// A trace of `n` levels (sample levels, 25 a division) the way the system draws its own:
// each sample a vertical run from the level before it, the columns of the current view.
// With `under`, only pixels that show the plane on `fb` are painted.
template <typename Level>
void draw_trace(RgbCanvas& c, const pc::Framebuffer& fb, const TraceGeometry& g, Level level,
                size_t n, uint32_t rgb, bool under) {
  const TraceArea& a = g.area;
  const PlotRect clip{a.x0, 0, a.x1, kViewRows - 1};
  auto y_of = [&](size_t i) { return int(std::lround(g.centre - level(i) * g.per_level)); };
  auto run = [&](int x, int y0, int y1) {
    if (!under) return plot_run(c, x, y0, y1, rgb, clip);
    if (y0 > y1) std::swap(y0, y1);
    for (int y = std::max(y0, 0); y <= std::min(y1, kViewRows - 1); ++y)
      if (fb.index_at(x, y) == PlaneColor) c.fill(x, y, x, y, rgb);
  };
  size_t i = size_t(a.first);
  if (i >= n) return;
  int prev = y_of(i);
  for (int x = a.x0; x <= a.x1 && i < n; ++x) {
    if (a.per_column == 0) {   // each sample in two columns
      const int y = y_of(i++);
      run(x, prev, y);
      if (++x <= a.x1) run(x, y, y);
      prev = y;
      continue;
    }
    for (int k = 0; k < a.per_column && i < n; ++k) {
      const int y = y_of(i++);
      run(x, prev, y);
      prev = y;
    }
  }
}

}  // namespace

std::array<int, 2> source_pair(int i) { return kPairs[size_t(i) % kPairs.size()]; }

struct Views::Cache {
  bool math_made = false;
  records::MathTrace math;
  records::Measurements math_measured;
  bool spectrum_made = false;
  std::optional<records::Spectrum> spectrum;
  std::string spectrum_source, spectrum_why;
  std::unique_ptr<records::SpectrumMaker> maker;
};

Views::Views() : cache_(std::make_unique<Cache>()) {}
Views::Views(const ReadTally& tally) : tally_(&tally), cache_(std::make_unique<Cache>()) {}
Views::~Views() = default;

void Views::changed() {
  cache_->math_made = false;
  cache_->spectrum_made = false;
  ++generation_;
}

void Views::next_view() {
  kind_ = ViewKind((int(kind_) + 1) % (tally_ ? 4 : 3));
  changed();
}

void Views::next_math() {
  math_ = math_ + 1 < records::kMathOps ? math_ + 1 : -1;
  if (math_ < 0 && spectrum_source_ == 4) spectrum_source_ = source_pair(pair_)[0];
  changed();
}

void Views::next_sources() {
  if (kind_ == ViewKind::kSpectrum) {
    // The channels read so far, then the math trace while it is on.
    for (int step = 1; step <= 5; ++step) {
      const int s = (spectrum_source_ + step) % 5;
      if ((s < 4 && records_[size_t(s)]) || (s == 4 && math_ >= 0)) {
        spectrum_source_ = s;
        break;
      }
    }
    zoom_first_ = 0, zoom_last_ = SIZE_MAX;
  } else {
    pair_ = (pair_ + 1) % kSourcePairs;
  }
  changed();
}

void Views::next_window() {
  window_ = records::SpectrumWindow((int(window_) + 1) % records::kSpectrumWindows);
  changed();
}

void Views::next_unit() {
  unit_ = unit_ == SpectrumUnit::kDbv ? SpectrumUnit::kVolts : SpectrumUnit::kDbv;
  changed();
}

void Views::zoom(bool in) {
  std::string source, why;
  const records::Spectrum* s = spectrum(&source, &why);
  if (!s || s->bins() < 2) return;
  const size_t last_bin = s->bins() - 1;
  size_t first = zoom_first_, last = std::min(zoom_last_, last_bin);
  size_t span = last - first;
  size_t centre = first + span / 2;
  if (spectrum_cursor_[0])
    centre = size_t(*spectrum_cursor_[0]);
  else if (const auto p = records::find_peak(*s, 1, last_bin))
    centre = p->bin;
  span = in ? std::max(span / 2, kMinZoomBins) : std::min(span * 2, last_bin);
  if (centre > last_bin) centre = last_bin;
  first = centre > span / 2 ? centre - span / 2 : 0;
  if (first + span > last_bin) first = last_bin - span;
  zoom_first_ = first;
  zoom_last_ = first + span;
  ++generation_;
}

void Views::hold_references() {
  bool any = false;
  for (int ch = 0; ch < 4; ++ch)
    if (DispWave[ch] == 1 && records_[size_t(ch)]) {
      refs_[size_t(ch)] = Reference{*records_[size_t(ch)], "held"};
      any = true;
    }
  if (any) ++generation_;
}

void Views::clear_references() {
  for (auto& r : refs_) r.reset();
  for (auto& o : own_) o.reset();
  ++generation_;
}

void Views::add_own(OwnTrace t) {
  control::OwnSource s;
  if (!control::parse_own_source(t.name, &s)) return;
  own_[size_t(s)] = std::move(t);
  ++generation_;
}

void Views::add_reference(records::ChannelRecord r, std::string origin) {
  const unsigned ch = r.channel & 3;
  refs_[ch] = Reference{std::move(r), std::move(origin)};
  ++generation_;
}

void Views::on_read(uint16_t channels,
                    const std::array<const records::ChannelRecord*, 4>& records) {
  ++reads_;
  for (size_t ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0 || !records[ch]) continue;
    records_[ch] = *records[ch];
    read_of_[ch] = reads_;
  }
  changed();
}

void Views::place_cursor(int which, int index) {
  if (which < 0 || which > 1) return;
  spectrum_cursor_[size_t(which)] = std::max(index, 0);
  ++generation_;
}

const records::ChannelRecord* Views::record(int ch) const {
  const auto& r = records_[size_t(ch) & 3];
  return r ? &*r : nullptr;
}

std::string Views::pair_problem(int a, int b, bool two) const {
  if (!record(a)) return channel_name(a) + " not read";
  if (two && !record(b)) return channel_name(b) + " not read";
  if (two && read_of_[size_t(a)] != read_of_[size_t(b)])
    return channel_name(a) + " and " + channel_name(b) + " from different reads";
  return {};
}

const records::MathTrace* Views::math() {
  if (math_ < 0) return nullptr;
  Cache& c = *cache_;
  if (!c.math_made) {
    c.math_made = true;
    const auto op = records::MathOp(math_);
    const auto [a, b] = source_pair(pair_);
    const bool two = records::math_uses_b(op);
    const std::string problem = pair_problem(a, b, two);
    if (!problem.empty()) {
      records::RecordVolts unknown;
      unknown.why_not = problem;
      c.math = records::math_trace(op, unknown, unknown, unsigned(a), unsigned(b));
    } else {
      c.math = records::math_trace(op, *record(a), two ? *record(b) : *record(a));
    }
    // Measured like a channel, at the trace's own resolution: a sample level's step of a
    // channel (the finer of the two), or of both for a product.
    c.math_measured = {};
    if (c.math.why_not.empty() && c.math.units_per_div > 0) {
      const double per_level = 1.0 / records::kLevelsPerDivision;
      double step = records::volts_per_div(*record(a)).value_or(0) * per_level;
      if (two) {
        const double b_step = records::volts_per_div(*record(b)).value_or(0) * per_level;
        step = op == records::MathOp::Product ? step * b_step : std::min(step, b_step);
      }
      c.math_measured = records::measure_volts(c.math.values.data(), c.math.values.size(), step,
                                               records::record_scale(*record(a)).sample_interval_s);
    }
  }
  return &c.math;
}

const records::Measurements* Views::math_measurements() {
  return math() ? &cache_->math_measured : nullptr;
}

const records::Spectrum* Views::spectrum(std::string* source, std::string* why) {
  Cache& c = *cache_;
  if (!c.spectrum_made) {
    c.spectrum_made = true;
    c.spectrum.reset();
    c.spectrum_why.clear();
    std::vector<double> volts;
    std::optional<double> dt;
    if (spectrum_source_ == 4 && math_ >= 0) {
      const records::MathTrace* m = math();
      c.spectrum_source = m->name;
      if (!m->why_not.empty()) c.spectrum_why = m->why_not;
      else if (!m->whole) c.spectrum_why = m->name + " incomplete: no spectrum";
      volts = m->values;
      if (const records::ChannelRecord* a = record(source_pair(pair_)[0]))
        dt = records::record_scale(*a).sample_interval_s;
    } else {
      const int ch = spectrum_source_ & 3;
      c.spectrum_source = channel_name(ch);
      if (!record(ch)) {
        c.spectrum_why = channel_name(ch) + " not read";
      } else {
        const records::RecordVolts v = records::record_volts(*record(ch));
        if (!v.why_not.empty()) c.spectrum_why = v.why_not;
        else if (!v.whole) c.spectrum_why = channel_name(ch) + " incomplete: no spectrum";
        volts = v.volts;
        dt = records::record_scale(*record(ch)).sample_interval_s;
      }
    }
    if (c.spectrum_why.empty() && !dt) c.spectrum_why = "time base not read (keys 0 and W read it)";
    if (c.spectrum_why.empty() && volts.size() >= 4 && volts.size() % 2 == 0) {
      if (!c.maker || c.maker->length() != volts.size())
        c.maker = std::make_unique<records::SpectrumMaker>(volts.size());
      c.spectrum.emplace();
      c.maker->make(volts.data(), *dt, window_, *c.spectrum);
    } else if (c.spectrum_why.empty()) {
      c.spectrum_why = "no record";
    }
  }
  if (source) *source = c.spectrum_source;
  if (why) *why = c.spectrum_why;
  return c.spectrum ? &*c.spectrum : nullptr;
}

const records::Spectrum* Views::spectrum_to_save(std::string* source) {
  return kind_ == ViewKind::kSpectrum ? spectrum(source, nullptr) : nullptr;
}

records::XyTrace Views::xy() const {
  const auto [a, b] = source_pair(pair_);
  const std::string problem = pair_problem(a, b, true);
  if (!problem.empty()) {
    records::XyTrace t;
    t.why_not = problem;
    return t;
  }
  return records::xy_trace(*record(a), *record(b));
}

std::string Views::describe() const {
  const auto [a, b] = source_pair(pair_);
  switch (kind_) {
    case ViewKind::kTraces: break;
    case ViewKind::kSpectrum: {
      const std::string src = spectrum_source_ == 4 ? "math" : channel_name(spectrum_source_);
      return "spectrum of " + src + ", " + records::window_name(window_) + " window, " +
             (unit_ == SpectrumUnit::kDbv ? "dBV" : "volts");
    }
    case ViewKind::kXy:
      return "XY: " + channel_name(a) + " across, " + channel_name(b) + " up";
    case ViewKind::kTrend:
      return std::string("trend of ") +
             (tally_ ? records::kMeasurementTable[tally_->field].label : "") + " over the run";
  }
  return "traces";
}

void Views::draw(RgbCanvas& canvas, const pc::Framebuffer& fb) {
  switch (kind_) {
    case ViewKind::kTraces: return draw_overlays(canvas, fb);
    case ViewKind::kSpectrum: return draw_spectrum(canvas, fb);
    case ViewKind::kXy: return draw_xy(canvas, fb);
    case ViewKind::kTrend: return draw_trend(canvas, fb);
  }
}

namespace {

int own_colour(const OwnTrace& t) { return t.name == "MATH" ? kMathColour : kOwnRefColour; }

void draw_own(RgbCanvas& canvas, const pc::Framebuffer& fb, const TraceGeometry& g, uint32_t plane,
              const std::array<std::optional<OwnTrace>, control::kOwnSources>& own) {
  for (const auto& o : own) {
    if (!o || o->levels.empty()) continue;
    const auto& lv = o->levels;
    const size_t n = lv.size();
    const size_t record = size_t(records::kRecordLength);
    const uint32_t rgb = mix_rgb(palette_rgb(fb, own_colour(*o)), plane);
    // Position i of the record's 2500: the waveform's own points stretched across.
    auto at = [&](size_t i) { return double(lv[std::min(n - 1, i * n / record)]); };
    draw_trace(canvas, fb, g, at, record, rgb, true);
    const int y = int(g.centre - at(size_t(g.area.first)) * g.per_level);
    const std::string label = o->name == "MATH" ? "MA" : "R" + o->name.substr(3);
    canvas.text(g.area.x0 + 3, std::clamp(y - 10, g.area.y0 + 1, g.area.y1 - 9), label, rgb);
  }
}

}  // namespace

void Views::draw_overlays(RgbCanvas& canvas, const pc::Framebuffer& fb) {
  const TraceGeometry g = trace_geometry();
  const uint32_t plane = palette_rgb(fb, PlaneColor);
  // The mask's band, dimmed, under everything of the system's.
  if (tally_ && tally_->mask)
    for (const records::ReadMask::Band& b : tally_->mask->bands()) {
      const uint32_t rgb = mix_rgb(palette_rgb(fb, ErrColor), plane);
      for (const std::vector<double>* edge : {&b.low_v, &b.high_v})
        draw_trace(canvas, fb, g,
                   [&](size_t i) { return (*edge)[i] / b.volts_per_level + b.ground_level; },
                   edge->size(), rgb, true);
    }
  // References first, dimmed, only where the plane shows: under everything of the system's.
  for (int ch = 3; ch >= 0; --ch) {
    const auto& ref = refs_[size_t(ch)];
    if (!ref) continue;
    const auto& lv = ref->record.levels;
    const size_t n = std::min(ref->record.points, lv.size());
    const uint32_t rgb = mix_rgb(palette_rgb(fb, ChColor[ch]), plane);
    draw_trace(canvas, fb, g, [&](size_t i) { return double(lv[i]); }, n, rgb, true);
    if (n > size_t(g.area.first)) {
      const int y = int(g.centre - lv[size_t(g.area.first)] * g.per_level);
      canvas.text(g.area.x0 + 3, std::clamp(y - 10, g.area.y0 + 1, g.area.y1 - 9),
                  "R" + std::to_string(ch + 1), rgb);
    }
  }
  draw_own(canvas, fb, g, plane, own_);
  const records::MathTrace* m = math();
  const int px = Ttl0Xd, py = 264;
  const uint32_t mrgb = palette_rgb(fb, kMathColour);
  if (m) {
    canvas.fill(px, py, px + 15 * 8 - 1, py + 5 * 10 - 1, palette_rgb(fb, BackColor));
    canvas.text(px, py, "MATH " + m->name, mrgb);
    if (!m->why_not.empty()) {
      canvas.text(px, py + 10, m->why_not, palette_rgb(fb, ErrColor));
    } else {
      const double upd = m->units_per_div;
      const auto& v = m->values;
      draw_trace(canvas, fb, g,
                 [&](size_t i) { return v[i] / upd * records::kLevelsPerDivision; }, v.size(),
                 mrgb, false);
      // Its ground marker: the math trace's 0 lies on the centre line.
      canvas.text(0, g.centre - 3, "M", mrgb);
      canvas.fill(8, g.centre - 1, 11, g.centre + 1, mrgb);
      const std::string unit = m->unit;
      canvas.text(px, py + 10, records::engineering_text(upd, unit.c_str()) + " /div", mrgb);
      const records::Measurements& mm = cache_->math_measured;
      canvas.text(px, py + 20, "Vpp " + records::engineering_text(mm.vpp_v, unit.c_str()), palette_rgb(fb, ValColor));
      canvas.text(px, py + 30, "RMS " + records::engineering_text(mm.rms_v, unit.c_str()), palette_rgb(fb, ValColor));
      canvas.text(px, py + 40, "f   " + records::engineering_text(mm.frequency_hz, "Hz"), palette_rgb(fb, ValColor));
    }
  }
  // Each reference by its origin, then its own scale and position: its trace is drawn in
  // its own levels, which the live channel's scale need not share.
  int y = py + 56;
  for (int ch = 0; ch < 4; ++ch) {
    const auto& ref = refs_[size_t(ch)];
    if (!ref) continue;
    const uint32_t rgb = mix_rgb(palette_rgb(fb, ChColor[ch]), plane);
    const std::string name = "R" + std::to_string(ch + 1) + " CH" + std::to_string(ch + 1) + " " + ref->origin;
    const auto pos = records::position_div(ref->record);
    char at[32] = "pos --";
    if (pos) std::snprintf(at, sizeof at, "pos %.2f div", *pos);
    const std::string scale = "   " +
        records::engineering_text(records::volts_per_div(ref->record), "V") + "/div " + at;
    const size_t chars = std::max(name.size(), scale.size());
    canvas.fill(px, y, px + int(chars) * 8 - 1, y + 19, palette_rgb(fb, BackColor));
    canvas.text(px, y, name, rgb);
    canvas.text(px, y + 10, scale, rgb);
    y += 20;
  }
  // The instrument's own waveforms by name and origin, then their own scale a division.
  for (const auto& o : own_) {
    if (!o) continue;
    const uint32_t rgb = mix_rgb(palette_rgb(fb, own_colour(*o)), plane);
    const control::WaveformScaling& w = o->scaling;
    const std::string unit = w.yunit == "Volts" ? "V" : w.yunit;
    std::string scale = "   " + records::engineering_text(w.ymult * records::kLevelsPerDivision, unit.c_str()) + "/div";
    if (w.xunit == "Hz")
      scale += " " + records::engineering_text(w.xincr * double(w.points) / 10.0, "Hz") + "/div";
    const std::string& name = o->origin;
    const size_t chars = std::max(name.size(), scale.size());
    const bool read = !o->levels.empty();   // else its origin says why nothing is shown
    canvas.fill(px, y, px + int(read ? chars : name.size()) * 8 - 1, y + (read ? 19 : 9),
                palette_rgb(fb, BackColor));
    canvas.text(px, y, name, rgb);
    if (read) canvas.text(px, y + 10, scale, rgb);
    y += read ? 20 : 10;
  }
}


}  // namespace ui
