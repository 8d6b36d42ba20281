// The trend view: the chosen measurement (J) of every channel against time over the run,
// from the first whole read counted; where the run outgrew the series' points, each point
// spans several reads and shows their lowest and highest value as a vertical run.
#include <algorithm>
#include <cmath>

#include "state/viewer_state.h"
#include "ui/plot.h"
#include "ui/views.h"

namespace ui {
namespace {

constexpr PlotRect kPlot{72, 24, 72 + 10 * 48, 24 + 8 * 48};

}  // namespace

void Views::draw_trend(RgbCanvas& canvas, const pc::Framebuffer& fb) {
  const uint32_t back = palette_rgb(fb, BackColor), title = palette_rgb(fb, TtlColor);
  canvas.fill(0, 0, canvas.width() - 1, kViewRows - 1, back);
  plot_graticule(canvas, kPlot, 10, 8, palette_rgb(fb, PlaneColor), palette_rgb(fb, ScaleColor2));
  if (!tally_) return;
  const size_t field = tally_->field;
  const records::MeasurementField& f = records::kMeasurementTable[field];
  canvas.text(kPlot.x0, 6, std::string("Trend: ") + f.label + " (" + f.unit + ") of " +
                               std::to_string(tally_->trend.reads()) + " whole reads   J measurement",
              title);
  // The span of every channel's points.
  double t_max = 0, lo = 0, hi = 0;
  bool any = false;
  for (unsigned ch = 0; ch < 4; ++ch)
    for (const records::TrendPoint& p : tally_->trend.of(ch, field)) {
      t_max = std::max(t_max, p.t_s);
      lo = any ? std::min(lo, p.low) : p.low;
      hi = any ? std::max(hi, p.high) : p.high;
      any = true;
    }
  if (!any) {
    canvas.text(kPlot.x0 + 8, kPlot.y0 + 8, "no whole read measured yet", palette_rgb(fb, ErrColor));
    return;
  }
  // A flat series sits in the middle of a span of 1 % of its value.
  if (hi - lo <= std::fabs(hi) * 1e-9) {
    const double d = std::max(std::fabs(hi) * 0.005, 1e-12);
    lo -= d;
    hi += d;
  }
  const double pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
  if (t_max <= 0) t_max = 1;
  const auto x_of = [&](double t) {
    return kPlot.x0 + int(std::lround(t / t_max * (kPlot.width() - 1)));
  };
  const auto y_of = [&](double v) {
    return kPlot.y1 - int(std::lround((v - lo) / (hi - lo) * (kPlot.height() - 1)));
  };
  // The axes' values: the top and bottom of the plot, the run's span.
  canvas.text(4, kPlot.y0, records::engineering_text(hi, f.unit), title);
  canvas.text(4, (kPlot.y0 + kPlot.y1) / 2 - 4, records::engineering_text((hi + lo) / 2, f.unit), title);
  canvas.text(4, kPlot.y1 - 8, records::engineering_text(lo, f.unit), title);
  canvas.text(kPlot.x0, kPlot.y1 + 4, "0 s", title);
  const std::string span = records::engineering_text(t_max, "s", 4);
  canvas.text(kPlot.x1 - 8 * int(span.size()), kPlot.y1 + 4, span, title);
  int legend = kPlot.y0;
  for (unsigned ch = 0; ch < 4; ++ch) {
    const auto& s = tally_->trend.of(ch, field);
    if (s.empty()) continue;
    const uint32_t rgb = palette_rgb(fb, ChColor[ch]);
    int px = 0, py = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const int x = x_of(s[i].t_s);
      const int y = y_of((s[i].low + s[i].high) / 2);
      plot_run(canvas, x, y_of(s[i].low), y_of(s[i].high), rgb, kPlot);
      if (i > 0) plot_line(canvas, px, py, x, y, rgb, kPlot);
      canvas.fill(x - 1, y - 1, x + 1, y + 1, rgb);
      px = x, py = y;
    }
    canvas.text(kPlot.x1 + 12, legend, records::channel_name(ch), rgb);
    canvas.text(kPlot.x1 + 12, legend + 10, records::engineering_text(s.back().high, f.unit), rgb);
    legend += 26;
  }
  canvas.text(kPlot.x1 + 12, kViewRows - 48, "V view", title);
  canvas.text(kPlot.x1 + 12, kViewRows - 36, "J measure", title);
}

}  // namespace ui
