// The 640 x 480 screen as palette indexes, with 16 palette registers holding EGA 6-bit
// colour values, and the BGI drawing state (current position, colour, fill, line style).
// graphics.h's calls forward here. Pixels become colours only when they are shown or
// written out, so a palette change recolours the whole picture at no cost.
#pragma once

#include <array>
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
  void line(int x1, int y1, int x2, int y2);
  void moveto(int x, int y);
  void moverel(int dx, int dy);
  void lineto(int x, int y);
  void linerel(int dx, int dy);
  int getx() const { return cur_x_; }
  int gety() const { return cur_y_; }
  int getpixel(int x, int y) const;
  void putpixel(int x, int y, int color);
  void outtextxy(int x, int y, const char* text);
  void outtext(const char* text);

  // The palette after initgraph: the EGA values of the 16 standard colours.
  static const std::array<uint8_t, 16> kDefaultPalette;

 private:
  // Clipped writers under the public calls. Coordinates are 64-bit so that no sum or
  // difference of two int arguments can overflow.
  void span(int64_t x0, int64_t x1, int64_t y, uint8_t c);      // horizontal, x0 <= x1
  void column(int64_t x, int64_t y0, int64_t y1, uint8_t c);    // vertical, y0 <= y1
  void draw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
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
