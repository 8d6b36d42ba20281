// Cursor positions and where the view puts a sample and a level. The geometry is the traces'
// own: the normal view draws Mgd samples a column from sBaseX and VerMag rows a level from
// its centre line; the magnify view Mag1Dot2/2 samples a column from its window's first
// sample (or each sample in two columns at the last step), one row a level, and its overview
// window subMgd samples a column.
#include "ui/cursors.h"

#include <algorithm>

#include "base/instrument_facts.h"
#include "state/viewer_state.h"

namespace ui {

bool in_overview(int x, int y) {
  return MagType != 0 && x >= subBX && x < subBX + subXs && y >= subBY && y <= subBY + subYs;
}

TraceArea trace_area() {
  TraceArea a;
  const uint16_t layout = MagType != 0 ? MagDispType : (DispType < 3 ? DispType : 0);
  a.x0 = sBaseX;
  a.x1 = sBaseX + Sp[layout].xs - 1;
  a.y0 = sBaseY;
  a.y1 = sBaseY + Sp[layout].ys;
  a.centre = sBaseY + Sp[layout].yc;
  if (MagType == 0) {
    a.per_column = Mgd[layout];
    a.per_level = VerMag;
    return a;
  }
  const uint16_t step = MagMode < 4 ? MagMode : 0;
  a.per_column = Mag1Dot2[step] >> 1;
  const int shown = a.per_column ? Sp[layout].xs * a.per_column : Sp[layout].xs / 2;
  a.first = std::clamp<int>(MagTop, 0, kRecordPoints - shown);
  return a;
}

std::optional<int> sample_at(int x, int y) {
  if (in_overview(x, y)) return std::clamp((x - subBX) * int(subMgd), 0, kRecordPoints - 1);
  const TraceArea a = trace_area();
  if (x < a.x0 || x > a.x1 || y < a.y0 || y > a.y1) return std::nullopt;
  const int col = x - a.x0;
  const int index = a.per_column ? a.first + col * a.per_column : a.first + col / 2;
  return std::clamp(index, 0, kRecordPoints - 1);
}

std::optional<int> level_at(int x, int y) {
  const TraceArea a = trace_area();
  if (x < a.x0 || x > a.x1 || y < a.y0 || y > a.y1) return std::nullopt;
  const int per = std::max(1, a.per_level);
  // Rows fall as levels rise; a row between two levels belongs to the nearer.
  const int level = (a.centre - y + (a.centre >= y ? per / 2 : -(per / 2))) / per;
  return std::clamp(level, base::kLowestLevel, base::kHighestLevel);
}

std::optional<int> column_of(int index) {
  const TraceArea a = trace_area();
  if (index < a.first) return std::nullopt;
  const int off = index - a.first;
  const int x = a.x0 + (a.per_column ? off / a.per_column : off * 2);
  if (x > a.x1) return std::nullopt;
  return x;
}

std::optional<int> row_of(int level) {
  const TraceArea a = trace_area();
  const int y = a.centre - level * a.per_level;
  if (y < a.y0 || y > a.y1) return std::nullopt;
  return y;
}

std::optional<int>& Cursors::slot(int which) {
  switch (which) {
    case 0: return a_;
    case 1: return b_;
    case 2: return v1_;
    default: return v2_;
  }
}

std::optional<int> Cursors::at(int which) const {
  return const_cast<Cursors*>(this)->slot(which);
}

void Cursors::place(int which, int value) {
  if (which < 0 || which > 3) return;
  value = which < 2 ? std::clamp(value, 0, base::kRecordLength - 1)
                    : std::clamp(value, base::kLowestLevel, base::kHighestLevel);
  std::optional<int>& c = slot(which);
  if (c == value) return;
  c = value;
  ++generation_;
}

void Cursors::select_next() {
  active_ = CursorId((int(active_) + 1) % 4);
  ++generation_;
}

void Cursors::nudge(int steps) {
  const int which = int(active_);
  const auto now = at(which);
  if (which >= 2) {
    place(which, now ? *now + steps : 0);
    return;
  }
  const TraceArea area = trace_area();
  const int cols = area.x1 - area.x0 + 1;
  if (!now) {
    place(which, area.first + (area.per_column ? cols / 2 * area.per_column : cols / 4));
    return;
  }
  place(which, *now + steps * (area.per_column ? area.per_column : 1));
}

void Cursors::set_volts_channel(int ch) {
  if (ch < 0 || ch > 3 || ch == channel_) return;
  channel_ = ch;
  ++generation_;
}

void Cursors::draw(RgbCanvas& canvas, uint32_t a_rgb, uint32_t b_rgb, uint32_t v_rgb) const {
  const TraceArea area = trace_area();
  for (int which = 0; which < 2; ++which) {
    const auto index = at(which);
    if (!index) continue;
    const uint32_t rgb = which == 0 ? a_rgb : b_rgb;
    if (MagType != 0) {
      const int x = subBX + *index / int(subMgd);
      canvas.dashed_vline(x, subBY + which, subBY + subYs, rgb);
    }
    const auto x = column_of(*index);
    if (!x) continue;
    canvas.dashed_vline(*x, area.y0 + which, area.y1, rgb);   // B's dashes fill A's gaps
    canvas.text(*x + 2, area.y0 + 2 + 10 * which, which == 0 ? "A" : "B", rgb);
  }
  for (int which = 2; which < 4; ++which) {
    const auto level = at(which);
    if (!level) continue;
    const auto y = row_of(*level);
    if (!y) continue;
    canvas.dashed_hline(area.x0 + (which - 2), area.x1, *y, v_rgb);
    canvas.text(area.x1 - 16, *y + (*y - 9 < area.y0 ? 2 : -9), which == 2 ? "V1" : "V2", v_rgb);
  }
}

}  // namespace ui
