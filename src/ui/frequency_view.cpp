// The spectrum view: a title with the source, window and peak; the plot of the bins shown,
// ten divisions across, eight up, in dBV (10 dB a division) or in RMS volts; the peak
// marker; cursors A and B with their frequency and level; the span and the keys below.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/viewer_state.h"
#include "ui/plot.h"
#include "ui/views.h"

namespace ui {
namespace {

constexpr PlotRect kPlot{64, 20, 623, 380};   // 560 x 361: 56 pixels across, 45 up a division
constexpr int kDivsX = 10, kDivsY = 8;

// The smallest of 1, 2, 5 times a power of ten at or above v.
double nice_ceiling(double v) {
  if (!(v > 0)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= v * 0.9999) return m * p;
  return 10 * p;
}

std::string db_text(double db, const char* unit = "dBV") {
  char t[24];
  std::snprintf(t, sizeof t, "%.1f%s", db, unit);
  return t;
}

}  // namespace

bool Views::mouse(int which, int x, int y) {
  if (kind_ != ViewKind::kSpectrum || !kPlot.holds(x, y)) return false;
  std::string source, why;
  const records::Spectrum* s = spectrum(&source, &why);
  if (!s) return true;
  const size_t last = std::min(zoom_last_, s->bins() - 1);
  const size_t first = std::min(zoom_first_, last);
  const double span = double(last - first);
  place_cursor(which, int(first + std::lround(span * (x - kPlot.x0) / (kPlot.width() - 1))));
  return true;
}

void Views::draw_spectrum(RgbCanvas& canvas, const pc::Framebuffer& fb) {
  const uint32_t back = palette_rgb(fb, BackColor), title = palette_rgb(fb, TtlColor);
  const uint32_t value = palette_rgb(fb, ValColor), err = palette_rgb(fb, ErrColor);
  canvas.fill(0, 0, canvas.width() - 1, kViewRows - 1, back);
  plot_graticule(canvas, kPlot, kDivsX, kDivsY, palette_rgb(fb, PlaneColor),
                 palette_rgb(fb, ScaleColor2));
  std::string source, why;
  const records::Spectrum* s = spectrum(&source, &why);
  const uint32_t trace = palette_rgb(fb, spectrum_source_ == 4 ? kMathColour : ChColor[spectrum_source_ & 3]);
  canvas.text(8, 6, "SPECTRUM", title);
  canvas.text(80, 6, source, trace);
  canvas.text(160, 6, std::string(records::window_name(window_)) + " window, " +
                          (unit_ == SpectrumUnit::kDbv ? "dBV" : "volts RMS"), title);
  canvas.text(8, 420, "V view P source H window U dBV/volts I O zoom in/out at A, mouse: A B", title);
  if (!s) {
    const std::string text = why.empty() ? "nothing read yet" : why;
    canvas.fill(kPlot.x0 + 6, kPlot.y0 + 6, kPlot.x0 + 9 + 8 * int(text.size()), kPlot.y0 + 17, back);
    canvas.text(kPlot.x0 + 8, kPlot.y0 + 8, text, err);
    return;
  }
  const size_t last = std::min(zoom_last_, s->bins() - 1);
  const size_t first = std::min(zoom_first_, last);
  const double span = std::max<double>(1, double(last - first));
  const bool db = unit_ == SpectrumUnit::kDbv;

  // The vertical scale: dBV from the source's full screen down 80 dB, volts from the peak.
  const auto peak = records::find_peak(*s, std::max<size_t>(first, 1), last);
  double top;
  if (db) {
    double full = 1;
    const records::MathTrace* m = spectrum_source_ == 4 ? math() : nullptr;
    if (m && m->units_per_div > 0) full = m->units_per_div * 4;
    else if (const records::ChannelRecord* r = record(spectrum_source_ & 3))
      full = records::volts_per_div(*r).value_or(1) * 4;
    top = std::ceil(records::dbv(full / std::sqrt(2.0)) / 10.0) * 10.0;
  } else {
    top = nice_ceiling(peak ? peak->vrms : 1);
  }
  const double per_div = db ? 10.0 : top / kDivsY;
  auto y_of = [&](double vrms) {
    const double v = db ? records::dbv(vrms) : vrms;
    const double divs = (top - v) / per_div;
    return kPlot.y0 + int(std::lround(divs * (kPlot.height() - 1) / kDivsY));
  };
  auto x_of = [&](double bin) {
    return kPlot.x0 + int(std::lround((bin - double(first)) / span * (kPlot.width() - 1)));
  };
  for (int j = 0; j <= kDivsY; j += 2) {
    char t[24];
    if (db) std::snprintf(t, sizeof t, "%4.0f", top - j * per_div);
    const std::string label = db ? std::string(t) : records::engineering_text(top - j * per_div, "V");
    canvas.text(kPlot.x0 - 8 * int(label.size()) - 4, kPlot.y0 + j * (kPlot.height() - 1) / kDivsY - 3, label, title);
  }
  for (int i = 0; i <= kDivsX; i += 5) {
    const std::string f = records::engineering_text(s->frequency(first) + span * s->bin_hz * i / kDivsX, "Hz");
    const int x = kPlot.x0 + i * (kPlot.width() - 1) / kDivsX;
    canvas.text(std::clamp(x - 4 * int(f.size()), kPlot.x0, canvas.width() - 8 * int(f.size())), 384, f, title);
  }

  // The trace: every bin, the largest of a column's bins where several share one.
  const PlotRect clip = kPlot;
  int prev_x = x_of(double(first)), prev_y = y_of(s->vrms[first]);
  int col = prev_x, lo = prev_y, hi = prev_y;
  for (size_t k = first; k <= last; ++k) {
    const int x = x_of(double(k)), y = y_of(s->vrms[k]);
    if (x == col) {
      lo = std::min(lo, y), hi = std::max(hi, y);
      continue;
    }
    plot_run(canvas, col, lo, hi, trace, clip);
    plot_line(canvas, prev_x, prev_y, x, y, trace, clip);
    prev_x = col = x, prev_y = lo = hi = y;
  }
  plot_run(canvas, col, lo, hi, trace, clip);

  // The peak marker.
  if (peak) {
    const int x = x_of(double(peak->bin)), y = std::max(y_of(peak->vrms), kPlot.y0 + 8);
    for (int d = 0; d < 4; ++d) canvas.fill(x - d, y - 2 - d, x + d, y - 2 - d, value);
    const std::string label = records::engineering_text(peak->frequency_hz, "Hz") + " " +
                              (db ? db_text(peak->dbv) : records::engineering_text(peak->vrms, "V"));
    canvas.text(std::clamp(x + 6, kPlot.x0 + 2, kPlot.x1 - 8 * int(label.size())),
                std::max(y - 10, kPlot.y0 + 2), label, value);
    canvas.text(400, 6, "peak " + label, value);
  }

  // Cursors and their readings.
  std::optional<double> level[2], freq[2];
  for (int which = 0; which < 2; ++which) {
    const auto& c = spectrum_cursor_[size_t(which)];
    if (!c) continue;
    const size_t bin = std::min(size_t(*c), s->bins() - 1);
    freq[which] = s->frequency(bin);
    level[which] = db ? records::dbv(s->vrms[bin]) : s->vrms[bin];
    const uint32_t rgb = palette_rgb(fb, which == 0 ? 15 : 12);
    if (bin >= first && bin <= last) {
      const int x = x_of(double(bin));
      canvas.dashed_vline(x, kPlot.y0 + which, kPlot.y1, rgb);
      canvas.text(x + 2, kPlot.y0 + 2 + 10 * which, which == 0 ? "A" : "B", rgb);
    }
    const std::string l = db ? db_text(*level[which]) : records::engineering_text(level[which], "V");
    canvas.text(8 + which * 168, 396, std::string(which == 0 ? "A " : "B ") +
                records::engineering_text(freq[which], "Hz") + " " + l, rgb);
  }
  if (freq[0] && freq[1]) {
    const std::string d = "dF " + records::engineering_text(*freq[1] - *freq[0], "Hz") + "  dL " +
                          (db ? db_text(*level[1] - *level[0], "dB")
                              : records::engineering_text(*level[1] - *level[0], "V"));
    canvas.text(344, 396, d, value);
  }
  const bool whole = first == 0 && last == s->bins() - 1;
  canvas.text(8, 408, records::engineering_text(s->frequency(first), "Hz") + " to " + records::engineering_text(s->frequency(last), "Hz") +
              ", " + records::engineering_text(s->bin_hz, "Hz") + " a bin" +
              (whole ? ", half the sample rate" : ", zoomed (O: out)"), title);
}

}  // namespace ui
