// The BGI calls over a 640 x 480 buffer of palette indexes. Everything is clipped at the
// screen edge; filled areas and horizontal lines are written a clipped row at a time.
#include "pc/framebuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "display/graphics.h"
#include "pc/font8x8.h"

namespace pc {
namespace {

constexpr int64_t kW = Framebuffer::kWidth;
constexpr int64_t kH = Framebuffer::kHeight;

// Wide enough for 2 * dy * dx of two 64-bit coordinate differences.
__extension__ typedef __int128 Wide;

int clamp_to_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

bool pattern_bit(unsigned pattern, int64_t i) { return (pattern >> (15 - (i & 15))) & 1u; }

}  // namespace

const std::array<uint8_t, 16> Framebuffer::kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                              56, 57, 58, 59, 60, 61, 62, 63};

Framebuffer::Framebuffer() { reset(); }

uint32_t Framebuffer::ega_to_rgb(uint8_t ega) {
  // Bits 0 to 2 are blue, green, red at two thirds; bits 3 to 5 the same at one third.
  uint32_t r = ((ega >> 2) & 1u) * 0xAA + ((ega >> 5) & 1u) * 0x55;
  uint32_t g = ((ega >> 1) & 1u) * 0xAA + ((ega >> 4) & 1u) * 0x55;
  uint32_t b = (ega & 1u) * 0xAA + ((ega >> 3) & 1u) * 0x55;
  return (r << 16) | (g << 8) | b;
}

uint32_t Framebuffer::rgb_at(int x, int y) const { return ega_to_rgb(palette_[index_at(x, y)]); }

void Framebuffer::to_rgb(uint8_t* out) const {
  uint8_t lut[16][3];
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = ega_to_rgb(palette_[i]);
    lut[i][0] = static_cast<uint8_t>(rgb >> 16);
    lut[i][1] = static_cast<uint8_t>(rgb >> 8);
    lut[i][2] = static_cast<uint8_t>(rgb);
  }
  for (uint8_t p : pixels_) {
    const uint8_t* c = lut[p & 15];
    *out++ = c[0];
    *out++ = c[1];
    *out++ = c[2];
  }
}

void Framebuffer::reset() {
  pixels_.fill(0);
  palette_ = kDefaultPalette;
  color_ = 15;
  fill_color_ = 15;
  fill_pattern_ = SOLID_FILL;
  line_pattern_ = 0xFFFF;
  cur_x_ = 0;
  cur_y_ = 0;
  changed();
}

// ---- drawing state ----

void Framebuffer::setcolor(int color) { color_ = color & 15; }

void Framebuffer::setbkcolor(int color) {
  // With 16 colours the background is always index 0; its register takes the standard
  // colour of the index asked for.
  palette_[0] = kDefaultPalette[color & 15];
  changed();
}

void Framebuffer::setpalette(int colornum, int color) {
  if (colornum < 0 || colornum > 15) return;
  palette_[colornum] = static_cast<uint8_t>(color & 63);
  changed();
}

void Framebuffer::setfillstyle(int pattern, int color) {
  // Hatched patterns are drawn solid; the system fills only solid.
  fill_pattern_ = pattern;
  fill_color_ = color & 15;
}

void Framebuffer::setlinestyle(int linestyle, unsigned upattern, int /*thickness*/) {
  // Lines are one pixel wide. A user pattern is honoured bit by bit; the predefined dotted
  // and dashed styles are drawn solid (the system draws only solid lines).
  line_pattern_ = linestyle == USERBIT_LINE ? (upattern & 0xFFFFu) : 0xFFFFu;
}

// ---- clipped writers ----

void Framebuffer::span(int64_t x0, int64_t x1, int64_t y, uint8_t c) {
  if (y < 0 || y >= kH) return;
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, kW - 1);
  if (x0 > x1) return;
  std::memset(&pixels_[y * kW + x0], c, static_cast<size_t>(x1 - x0 + 1));
}

void Framebuffer::column(int64_t x, int64_t y0, int64_t y1, uint8_t c) {
  if (x < 0 || x >= kW) return;
  y0 = std::max<int64_t>(y0, 0);
  y1 = std::min<int64_t>(y1, kH - 1);
  for (int64_t y = y0; y <= y1; ++y) pixels_[y * kW + x] = c;
}

// Bresenham's line, drawn always from the end with the smaller major coordinate so that a
// line and its reverse set the same pixels. The pixel of major step k lies at minor offset
// round(k * dminor / dmajor), halves rounded up; the walk starts at the first step inside
// the screen, so a line of any length costs at most one screen width of steps.
void Framebuffer::draw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const uint8_t c = static_cast<uint8_t>(color_);
  const unsigned pattern = line_pattern_;
  if (pattern == 0xFFFF && y1 == y2) return span(std::min(x1, x2), std::max(x1, x2), y1, c);
  if (pattern == 0xFFFF && x1 == x2) return column(x1, std::min(y1, y2), std::max(y1, y2), c);

  const bool x_major = abs64(x2 - x1) >= abs64(y2 - y1);
  // Work in (major, minor) coordinates.
  int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  int64_t a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t a_limit = x_major ? kW : kH;
  const int64_t b_limit = x_major ? kH : kW;
  const int64_t da = a2 - a1;
  const int64_t db = abs64(b2 - b1);
  const int64_t sb = b2 >= b1 ? 1 : -1;

  const int64_t a_start = std::max<int64_t>(a1, 0);
  const int64_t a_end = std::min<int64_t>(a2, a_limit - 1);
  if (a_start > a_end) return;

  int64_t b = b1;
  int64_t rem = 0;
  const int64_t two_da = 2 * da;
  if (da > 0) {
    Wide num = Wide(2) * db * (a_start - a1) + da;
    b = b1 + sb * static_cast<int64_t>(num / two_da);
    rem = static_cast<int64_t>(num % two_da);
  }
  for (int64_t a = a_start; a <= a_end; ++a) {
    if (b >= 0 && b < b_limit && pattern_bit(pattern, a - a1)) {
      if (x_major)
        pixels_[b * kW + a] = c;
      else
        pixels_[a * kW + b] = c;
    }
    rem += 2 * db;
    if (rem >= two_da) {
      rem -= two_da;
      b += sb;
    }
    if ((sb > 0 && b >= b_limit) || (sb < 0 && b < 0)) break;   // left the screen for good
  }
}

void Framebuffer::draw_text(int64_t x, int64_t y, const char* text) {
  if (!text || y <= -8 || y >= kH) return;
  const uint8_t c = static_cast<uint8_t>(color_);
  for (int64_t cx = x; *text; ++text, cx += 8) {
    if (cx >= kW) break;
    if (cx <= -8) continue;
    const uint8_t* glyph = kFont8x8[static_cast<unsigned char>(*text)];
    const bool inside = cx >= 0 && cx + 8 <= kW && y >= 0 && y + 8 <= kH;
    for (int row = 0; row < 8; ++row) {
      const int64_t py = y + row;
      if (!inside && (py < 0 || py >= kH)) continue;
      uint8_t bits = glyph[row];
      uint8_t* line = &pixels_[py * kW];
      for (int col = 0; bits; ++col, bits = static_cast<uint8_t>(bits << 1)) {
        if (!(bits & 0x80)) continue;
        const int64_t px = cx + col;
        if (inside || (px >= 0 && px < kW)) line[px] = c;
      }
    }
  }
}

// ---- the BGI calls ----

void Framebuffer::bar(int left, int top, int right, int bottom) {
  const uint8_t c = static_cast<uint8_t>(fill_pattern_ == EMPTY_FILL ? 0 : fill_color_);
  const int64_t x0 = std::max(std::min(left, right), 0);
  const int64_t x1 = std::min<int64_t>(std::max(left, right), kW - 1);
  const int64_t y0 = std::max(std::min(top, bottom), 0);
  const int64_t y1 = std::min<int64_t>(std::max(top, bottom), kH - 1);
  if (x0 > x1 || y0 > y1) return;
  for (int64_t y = y0; y <= y1; ++y)
    std::memset(&pixels_[y * kW + x0], c, static_cast<size_t>(x1 - x0 + 1));
  changed();
}

void Framebuffer::rectangle(int left, int top, int right, int bottom) {
  draw_line(left, top, right, top);
  draw_line(right, top, right, bottom);
  draw_line(right, bottom, left, bottom);
  draw_line(left, bottom, left, top);
  changed();
}

void Framebuffer::line(int x1, int y1, int x2, int y2) {
  draw_line(x1, y1, x2, y2);
  changed();
}

void Framebuffer::moveto(int x, int y) {
  cur_x_ = x;
  cur_y_ = y;
}

void Framebuffer::moverel(int dx, int dy) {
  cur_x_ = clamp_to_int(int64_t(cur_x_) + dx);
  cur_y_ = clamp_to_int(int64_t(cur_y_) + dy);
}

void Framebuffer::lineto(int x, int y) {
  draw_line(cur_x_, cur_y_, x, y);
  moveto(x, y);
  changed();
}

void Framebuffer::linerel(int dx, int dy) {
  lineto(clamp_to_int(int64_t(cur_x_) + dx), clamp_to_int(int64_t(cur_y_) + dy));
}

int Framebuffer::getpixel(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
  return index_at(x, y);
}

void Framebuffer::putpixel(int x, int y, int color) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  pixels_[y * kW + x] = static_cast<uint8_t>(color & 15);
  changed();
}

void Framebuffer::outtextxy(int x, int y, const char* text) {
  draw_text(x, y, text);
  changed();
}

void Framebuffer::outtext(const char* text) {
  draw_text(cur_x_, cur_y_, text);
  const int64_t n = text ? static_cast<int64_t>(std::strlen(text)) : 0;
  cur_x_ = clamp_to_int(int64_t(cur_x_) + 8 * n);
  changed();
}

}  // namespace pc
