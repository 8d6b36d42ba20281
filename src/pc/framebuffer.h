// The 640 x 480 screen as palette indexes, with 16 palette registers holding EGA 6-bit
// colour values, and the BGI drawing state (current position, colour, fill, line style).
// graphics.h's calls forward here. Pixels become colours only when they are shown or
// written out, so a palette change recolours the whole picture at no cost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Framebuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  Framebuffer();

  // ---- what tests, the window and the PNG writer read ----
  uint8_t index_at(int x, int y) const { return pixels_[y * kWidth + x]; }
  const uint8_t* indexes() const { return pixels_.data(); }
  uint8_t palette_entry(int i) const { return palette_[i]; }
  // 0xRRGGBB of a pixel through the current palette.
  uint32_t rgb_at(int x, int y) const;
  // The whole screen as 640 x 480 x 3 bytes of RGB through the current palette.
  void to_rgb(uint8_t* out) const;
  static uint32_t ega_to_rgb(uint8_t ega);
  // Grows on every change of a pixel or a palette entry: the window presents only then.
  uint64_t generation() const { return generation_; }
  // Back to the state after initgraph: all pixels 0, default palette, default drawing state.
  void reset();

  // ---- the BGI calls ----
  void setcolor(int color);
  int getcolor() const { return color_; }
  void setbkcolor(int color);
  void setpalette(int colornum, int color);
  void setfillstyle(int pattern, int color);
  void setlinestyle(int linestyle, unsigned upattern, int thickness);
  void bar(int left, int top, int right, int bottom);
  void rectangle(int left, int top, int right, int bottom);
  void line(int x1, int y1, int x2, int y2) {
    draw_line(x1, y1, x2, y2);
    changed();
  }
  void moveto(int x, int y) {
    cur_x_ = x;
    cur_y_ = y;
  }
  void moverel(int dx, int dy) {
    cur_x_ = clamp_to_int(int64_t(cur_x_) + dx);
    cur_y_ = clamp_to_int(int64_t(cur_y_) + dy);
  }
  void lineto(int x, int y) {
    draw_line(cur_x_, cur_y_, x, y);
    moveto(x, y);
    changed();
  }
  void linerel(int dx, int dy) {
    lineto(clamp_to_int(int64_t(cur_x_) + dx), clamp_to_int(int64_t(cur_y_) + dy));
  }
  // Not a BGI call: `count` times moverel(dx, dy) followed by linerel(0, 0), a point at the
  // new current position, in one call (the graticule's dotted lines and tick rows).
  void dotsrel(int dx, int dy, int count);
  // Not a BGI call: line(x0 + i, top[i], x0 + i, bottom[i]) for i = 0 to n - 1, in one call
  // (the traces, one vertical run a pixel column). The current position stays.
  void vlines(int x0, const int* top, const int* bottom, int n);
  int getx() const { return cur_x_; }
  int gety() const { return cur_y_; }
  int getpixel(int x, int y) const;
  void putpixel(int x, int y, int color);
  void outtextxy(int x, int y, const char* text);
  void outtext(const char* text);

  // The palette after initgraph: the EGA values of the 16 standard colours.
  static const std::array<uint8_t, 16> kDefaultPalette;

 private:
  static int clamp_to_int(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
  }

  // Clipped writers under the public calls. Coordinates are 64-bit so that no sum or
  // difference of two int arguments can overflow. The traces and the grid draw thousands
  // of short vertical segments and points a redraw, so the solid straight lines are
  // handled here, inline, and only sloped or patterned lines go the long way.
  void span(int64_t x0, int64_t x1, int64_t y, uint8_t c);      // horizontal, x0 <= x1
  void column(int64_t x, int64_t y0, int64_t y1, uint8_t c) {   // vertical, y0 <= y1
    if (x < 0 || x >= kWidth) return;
    if (y0 < 0) y0 = 0;
    if (y1 >= kHeight) y1 = kHeight - 1;
    if (y0 > y1) return;
    uint8_t* p = &pixels_[static_cast<size_t>(y0 * kWidth + x)];
    int64_t y = y0;
    for (; y + 3 <= y1; y += 4, p += 4 * kWidth) {
      p[0] = c;
      p[kWidth] = c;
      p[2 * kWidth] = c;
      p[3 * kWidth] = c;
    }
    for (; y <= y1; ++y, p += kWidth) *p = c;
  }
  void draw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (line_pattern_ == 0xFFFF) {
      const uint8_t c = static_cast<uint8_t>(color_);
      if (x1 == x2) return y1 <= y2 ? column(x1, y1, y2, c) : column(x1, y2, y1, c);
      if (y1 == y2) return x1 <= x2 ? span(x1, x2, y1, c) : span(x2, x1, y1, c);
    }
    draw_slanted_line(x1, y1, x2, y2);
  }
  void draw_slanted_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void draw_text(int64_t x, int64_t y, const char* text);
  void changed() { ++generation_; }

  std::array<uint8_t, kWidth * kHeight> pixels_{};
  std::array<uint8_t, 16> palette_{};
  uint64_t generation_ = 0;
  int color_ = 15;
  int fill_color_ = 15;
  int fill_pattern_ = 1;
  unsigned line_pattern_ = 0xFFFF;   // bit 15 is the first pixel of a line
  int cur_x_ = 0;
  int cur_y_ = 0;
};

}  // namespace pc
