// Lines by Bresenham's steps, runs and grids, each pixel checked against the clip.
#include "ui/plot.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

void plot_run(RgbCanvas& c, int x, int y0, int y1, uint32_t rgb, const PlotRect& clip) {
  if (x < clip.x0 || x > clip.x1) return;
  if (y0 > y1) std::swap(y0, y1);
  y0 = std::max(y0, clip.y0);
  y1 = std::min(y1, clip.y1);
  if (y0 <= y1) c.fill(x, y0, x, y1, rgb);
}

void plot_line(RgbCanvas& c, int x0, int y0, int x1, int y1, uint32_t rgb, const PlotRect& clip) {
  if (x0 == x1) return plot_run(c, x0, y0, y1, rgb, clip);
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (int guard = 0; guard <= dx - dy; ++guard) {
    if (clip.holds(x0, y0)) c.fill(x0, y0, x0, y0, rgb);
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void plot_graticule(RgbCanvas& c, const PlotRect& r, int cols, int rows, uint32_t plane,
                    uint32_t grid) {
  c.fill(r.x0, r.y0, r.x1, r.y1, plane);
  const int w = r.x1 - r.x0, h = r.y1 - r.y0;
  for (int i = 1; i < cols; ++i) {
    const int x = r.x0 + w * i / cols;
    for (int k = 0; k <= rows * 5; ++k) c.fill(x, r.y0 + h * k / (rows * 5), x, r.y0 + h * k / (rows * 5), grid);
  }
  for (int j = 1; j < rows; ++j) {
    const int y = r.y0 + h * j / rows;
    for (int k = 0; k <= cols * 5; ++k) c.fill(r.x0 + w * k / (cols * 5), y, r.x0 + w * k / (cols * 5), y, grid);
  }
  c.fill(r.x0, r.y0, r.x1, r.y0, grid);
  c.fill(r.x0, r.y1, r.x1, r.y1, grid);
  c.fill(r.x0, r.y0, r.x0, r.y1, grid);
  c.fill(r.x1, r.y0, r.x1, r.y1, grid);
}

uint32_t mix_rgb(uint32_t a, uint32_t b) {
  auto part = [&](int shift) { return (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2; };
  return part(16) << 16 | part(8) << 8 | part(0);
}

}  // namespace ui
