// Cursor positions and where the view puts a sample. The geometry is the traces' own: the
// normal view draws Mgd samples a column from sBaseX; the magnify view Mag1Dot2/2 samples a
// column from its window's first sample, or each sample in two columns at the last step.
#include "ui/cursors.h"

#include <algorithm>

#include "state/viewer_state.h"

namespace ui {

TraceArea trace_area() {
  TraceArea a;
  const uint16_t layout = MagType != 0 ? MagDispType : (DispType < 3 ? DispType : 0);
  a.x0 = sBaseX;
  a.x1 = sBaseX + Sp[layout].xs - 1;
  a.y0 = sBaseY;
  a.y1 = sBaseY + Sp[layout].ys;
  if (MagType == 0) {
    a.per_column = Mgd[layout];
    return a;
  }
  const uint16_t step = MagMode < 4 ? MagMode : 0;
  a.per_column = Mag1Dot2[step] >> 1;
  const int shown = a.per_column ? Sp[layout].xs * a.per_column : Sp[layout].xs / 2;
  a.first = std::clamp<int>(MagTop, 0, kRecordPoints - shown);
  return a;
}

std::optional<int> sample_at(int x, int y) {
  const TraceArea a = trace_area();
  if (x < a.x0 || x > a.x1 || y < a.y0 || y > a.y1) return std::nullopt;
  const int col = x - a.x0;
  const int index = a.per_column ? a.first + col * a.per_column : a.first + col / 2;
  return std::clamp(index, 0, kRecordPoints - 1);
}

std::optional<int> column_of(int index) {
  const TraceArea a = trace_area();
  if (index < a.first) return std::nullopt;
  const int off = index - a.first;
  const int x = a.x0 + (a.per_column ? off / a.per_column : off * 2);
  if (x > a.x1) return std::nullopt;
  return x;
}

void Cursors::place(int which, int index) {
  index = std::clamp(index, 0, kSamples - 1);
  std::optional<int>& c = which == 0 ? a_ : b_;
  if (c == index) return;
  c = index;
  ++generation_;
}

void Cursors::draw(RgbCanvas& canvas, uint32_t a_rgb, uint32_t b_rgb) const {
  const TraceArea area = trace_area();
  for (int which = 0; which < 2; ++which) {
    const auto index = at(which);
    if (!index) continue;
    const auto x = column_of(*index);
    if (!x) continue;
    const uint32_t rgb = which == 0 ? a_rgb : b_rgb;
    canvas.dashed_vline(*x, area.y0 + which, area.y1, rgb);   // B's dashes fill A's gaps
    canvas.text(*x + 2, area.y0 + 2 + 10 * which, which == 0 ? "A" : "B", rgb);
  }
}

}  // namespace ui
