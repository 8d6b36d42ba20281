// Graticules modelled on the instrument's screen: the main window of a layout (plane, dotted
// grid, minor-division ticks, inner frame for the eight vertical divisions, outer frame), the
// grid alone for drawing over traces, and the overview window of the magnify view with the
// magnify window shown as a band. Points are zero-length lines at the current position.
#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

namespace {

constexpr uint16_t kLayouts = 3;

void grid_line_style() { setlinestyle(USERBIT_LINE, 0xFFFF, 1); }

void plot() { linerel(0, 0); }

// How many times a loop `for (s = 0; s < limit; s += step)` runs (step > 0).
int steps(int limit, int step) { return limit > 0 ? (limit + step - 1) / step : 0; }

// n points: one at the current position and the others (dx, dy) apart; the position ends
// one step past the last point.
void dots_from_here(int dx, int dy, int n) {
  if (n <= 0) return;
  plot();
  dotsrel(dx, dy, n - 1);
  moverel(dx, dy);
}

// A tick row from the current position: a point every xi pixels strictly between the left
// and right edges. Ends xi short of the right edge.
void tick_row(const sposi& sp) { dotsrel(sp.xi, 0, steps(sp.xs - sp.xi, sp.xi)); }

// A tick column from the current position: a point every yi pixels strictly between the top
// and bottom edges. Ends yi short of the bottom edge.
void tick_column(const sposi& sp) { dotsrel(0, sp.yi, steps(sp.ys - sp.yi, sp.yi)); }

// `rows` tick rows from (sBaseX, y), stepping dy between them.
void tick_rows(const sposi& sp, int y, int rows, int dy) {
  moveto(sBaseX, y);
  for (int r = 0; r < rows; ++r) {
    tick_row(sp);
    moverel(-sp.xs + sp.xi, dy);
  }
}

// `cols` tick columns from (x, sBaseY), stepping dx between them.
void tick_columns(const sposi& sp, int x, int cols, int dx) {
  moveto(x, sBaseY);
  for (int c = 0; c < cols; ++c) {
    tick_column(sp);
    moverel(dx, -sp.ys + sp.yi);
  }
}

}  // namespace

void disp_main_scale(uint16_t m) {
  if (m >= kLayouts) return;
  const sposi& sp = Sp[m];
  const int left = sBaseX, top = sBaseY;
  const int right = sBaseX + sp.xs, bottom = sBaseY + sp.ys;

  setfillstyle(SOLID_FILL, PlaneColor);
  bar(left, top, right, bottom);
  disp_div(m);

  setcolor(ScaleColor2);
  grid_line_style();
  // Three-pixel ticks across the centre lines, two-pixel ticks inwards from every edge, and
  // one-pixel ticks inside the inner frame's top and bottom edges.
  tick_rows(sp, sp.yc + top - 1, 3, 1);
  tick_rows(sp, top + 1, 2, 1);
  tick_rows(sp, sp.ys + top - 1, 2, -1);
  tick_rows(sp, sp.ya + top + 1, 1, 1);
  tick_rows(sp, sp.ys + top - sp.ya - 1, 1, 1);
  tick_columns(sp, sp.xs / 2 + left - 1, 3, 1);
  tick_columns(sp, left + 1, 2, 1);
  tick_columns(sp, sp.xs + left - 1, 2, -1);

  // The outer frame covers the inner frame's sides: only its top and bottom show.
  grid_line_style();
  setcolor(ScaleColor1);
  rectangle(left, sp.ya + top, right, bottom - sp.ya);
  setcolor(ScaleColor2);
  rectangle(left, top, right, bottom);
}

// Nine dotted lines each way, five dots a division, with a two-pixel stub at each end.
void disp_div(uint16_t m) {
  if (m >= kLayouts) return;
  const sposi& sp = Sp[m];
  setcolor(ScaleColor2);
  grid_line_style();
  for (int i = 0; i < 9; ++i) {
    const int y = Yd[m][i] + sBaseY;
    line(sBaseX, y, sBaseX + 1, y);
    moveto(sBaseX, y);
    dotsrel(sp.xi, 0, steps(sp.xs, sp.xi));
    line(sp.xs + sBaseX - 1, y, sp.xs + sBaseX, y);
  }
  for (int i = 0; i < 9; ++i) {
    const int x = Xd[m][i] + sBaseX;
    line(x, sBaseY, x, sBaseY + 1);
    moveto(x, sBaseY);
    dotsrel(0, sp.yi, steps(sp.ys, sp.yi));
    line(x, sp.ys + sBaseY - 1, x, sp.ys + sBaseY);
  }
}

// The whole record at ten samples a column; the magnify window is a band over the full height.
void disp_sub_scale() {
  setfillstyle(SOLID_FILL, PlaneColor);
  bar(subBX, subBY, subBX + subXs, subBY + subYs);

  const uint16_t xstart = static_cast<uint16_t>(MagTop) / subMgd;
  const uint16_t xend = static_cast<uint16_t>(MagEnd) / subMgd;
  setfillstyle(SOLID_FILL, ScaleColor1);
  bar(subBX + xstart, subBY, subBX + xend - 1, subBY + subYs);

  setcolor(ScaleColor2);
  grid_line_style();
  for (int i = 0; i < 7; ++i) {
    moveto(subBX, Yds[i] + subBY);
    dots_from_here(subXi, 0, steps(subXs + 1, subXi));
  }
  for (int i = 0; i < 9; ++i) {
    moveto(Xds[i] + subBX, subBY);
    dots_from_here(0, subYi, steps(subYs, subYi));
  }
  rectangle(subBX, subBY, subBX + subXs, subBY + subYs);
}
