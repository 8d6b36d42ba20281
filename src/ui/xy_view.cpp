// The XY view: channel A across and channel B up on a square graticule of ten by ten
// divisions, each axis in its own channel's volts per division, 0 V at the centre; the
// samples of one read joined in their order.
#include <algorithm>
#include <cmath>

#include "state/viewer_state.h"
#include "ui/plot.h"
#include "ui/views.h"

namespace ui {
namespace {

constexpr int kDiv = 40;
constexpr PlotRect kSquare{16, 16, 16 + 10 * kDiv, 16 + 10 * kDiv};

}  // namespace

void Views::draw_xy(RgbCanvas& canvas, const pc::Framebuffer& fb) {
  const uint32_t back = palette_rgb(fb, BackColor), title = palette_rgb(fb, TtlColor);
  canvas.fill(0, 0, canvas.width() - 1, kViewRows - 1, back);
  plot_graticule(canvas, kSquare, 10, 10, palette_rgb(fb, PlaneColor),
                 palette_rgb(fb, ScaleColor2));
  const int cx = (kSquare.x0 + kSquare.x1) / 2, cy = (kSquare.y0 + kSquare.y1) / 2;
  // Ticks along the centre lines, five a division, as on the instrument.
  for (int k = 0; k <= 50; ++k) {
    const int o = kSquare.x0 + k * kDiv / 5;
    canvas.fill(o, cy - 1, o, cy + 1, palette_rgb(fb, ScaleColor2));
    canvas.fill(cx - 1, o, cx + 1, o, palette_rgb(fb, ScaleColor2));
  }
  const auto [a, b] = source_pair(pair_);
  const records::XyTrace t = xy();
  const int px = kSquare.x1 + 16;
  canvas.text(px, 16, "XY", title);
  canvas.text(px, 32, "across " + std::string("CH") + std::to_string(a + 1), palette_rgb(fb, ChColor[a]));
  canvas.text(px, 42, "  " + records::engineering_text(t.x_per_div ? std::optional<double>(t.x_per_div) : std::nullopt, "V") + " /div",
              palette_rgb(fb, ChColor[a]));
  canvas.text(px, 58, "up     " + std::string("CH") + std::to_string(b + 1), palette_rgb(fb, ChColor[b]));
  canvas.text(px, 68, "  " + records::engineering_text(t.y_per_div ? std::optional<double>(t.y_per_div) : std::nullopt, "V") + " /div",
              palette_rgb(fb, ChColor[b]));
  canvas.text(px, 384, "V view", title);
  canvas.text(px, 396, "P sources", title);
  if (!t.why_not.empty()) {
    canvas.fill(kSquare.x0 + 6, kSquare.y0 + 6, kSquare.x0 + 9 + 8 * int(t.why_not.size()),
                kSquare.y0 + 17, back);
    canvas.text(kSquare.x0 + 8, kSquare.y0 + 8, t.why_not, palette_rgb(fb, ErrColor));
    return;
  }
  canvas.text(px, 84, std::to_string(t.points.size()) + " points", title);
  canvas.text(px, 94, "of one read", title);
  const uint32_t rgb = palette_rgb(fb, ChColor[b]);
  auto x_of = [&](const records::XyPoint& p) { return cx + int(std::lround(p.x_div * kDiv)); };
  auto y_of = [&](const records::XyPoint& p) { return cy - int(std::lround(p.y_div * kDiv)); };
  for (size_t i = 1; i < t.points.size(); ++i)
    plot_line(canvas, x_of(t.points[i - 1]), y_of(t.points[i - 1]), x_of(t.points[i]),
              y_of(t.points[i]), rgb, kSquare);
}

}  // namespace ui
