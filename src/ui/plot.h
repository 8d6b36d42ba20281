// Drawing helpers for the host's own views on the RGB canvas: lines and vertical runs cut to
// a rectangle, a dotted grid, colours halfway between two others.
#pragma once

#include <cstdint>

#include "ui/rgb_canvas.h"

namespace ui {

struct PlotRect {
  int x0, y0, x1, y1;   // inclusive
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
  bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The line from (x0, y0) to (x1, y1), its pixels inside `clip` only.
void plot_line(RgbCanvas& c, int x0, int y0, int x1, int y1, uint32_t rgb, const PlotRect& clip);
// Column x from y0 to y1 (either order), inside `clip` only.
void plot_run(RgbCanvas& c, int x, int y0, int y1, uint32_t rgb, const PlotRect& clip);
// A plane with `cols` x `rows` divisions: the plane, a dotted grid five dots a division, the
// frame.
void plot_graticule(RgbCanvas& c, const PlotRect& r, int cols, int rows, uint32_t plane,
                    uint32_t grid);
// The colour halfway from `a` to `b`.
uint32_t mix_rgb(uint32_t a, uint32_t b);

}  // namespace ui
