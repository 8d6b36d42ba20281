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

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

bool pattern_bit(unsigned pattern, int64_t i) { return (pattern >> (15 - (i & 15))) & 1u; }

// The eight pixels of a glyph row as a mask of whole bytes, in memory order: bit 7 (the
// leftmost pixel) becomes the byte at the lowest address.
uint64_t glyph_row_mask(uint8_t bits) {
  static const auto table = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      uint8_t bytes[8];
      for (int col = 0; col < 8; ++col) bytes[col] = (b & (0x80 >> col)) ? 0xFF : 0x00;
      std::memcpy(&t[b], bytes, 8);
    }
    return t;
  }();
  return table[bits];
}

// Sets n bytes from p to c. The rows of the screen's bars and spans are short (a few to 640
// bytes) and many, where the compiler's inline string store costs more to start than the
// stores themselves: sixteen bytes at a time, the last block overlapping the one before.
// The C library's memset for long rows, called out of line: inlined for a size the compiler
// knows to be at most a screen row, it becomes a string store that starts slowly.
__attribute__((noinline)) void fill_long(uint8_t* p, size_t n, uint8_t c) { std::memset(p, c, n); }

void fill_bytes(uint8_t* p, size_t n, uint8_t c) {
  if (n >= 128) return fill_long(p, n, c);
  if (n < 16) {
    for (size_t i = 0; i < n; ++i) p[i] = c;
    return;
  }
  uint8_t block[16];
  for (uint8_t& b : block) b = c;
  uint8_t* const end = p + n;
  for (; end - p > 16; p += 16) std::memcpy(p, block, 16);
  std::memcpy(end - 16, block, 16);
}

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
  fill_bytes(&pixels_[y * kW + x0], static_cast<size_t>(x1 - x0 + 1), c);
}

// Bresenham's line, drawn always from the end with the smaller major coordinate so that a
// line and its reverse set the same pixels. The pixel of major step k lies at minor offset
// round(k * dminor / dmajor), halves rounded up; the walk starts at the first step inside
// the screen, so a line of any length costs at most one screen width of steps.
void Framebuffer::draw_slanted_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const uint8_t c = static_cast<uint8_t>(color_);
  const unsigned pattern = line_pattern_;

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
    if (inside) {
      // A whole cell on the screen: each glyph row sets its eight pixels through a mask.
      const uint64_t colour = 0x0101010101010101ull * c;
      for (int row = 0; row < 8; ++row) {
        if (!glyph[row]) continue;
        uint8_t* p = &pixels_[(y + row) * kW + cx];
        const uint64_t mask = glyph_row_mask(glyph[row]);
        uint64_t v;
        std::memcpy(&v, p, 8);
        v = (v & ~mask) | (colour & mask);
        std::memcpy(p, &v, 8);
      }
      continue;
    }
    for (int row = 0; row < 8; ++row) {   // a cell cut by the screen edge
      const int64_t py = y + row;
      if (py < 0 || py >= kH) continue;
      uint8_t bits = glyph[row];
      uint8_t* line = &pixels_[py * kW];
      for (int col = 0; bits; ++col, bits = static_cast<uint8_t>(bits << 1)) {
        if (!(bits & 0x80)) continue;
        const int64_t px = cx + col;
        if (px >= 0 && px < kW) line[px] = c;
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
  if (x0 == 0 && x1 == kW - 1) {   // whole rows: one block
    std::memset(&pixels_[y0 * kW], c, static_cast<size_t>((y1 - y0 + 1) * kW));
  } else {
    for (int64_t y = y0; y <= y1; ++y)
      fill_bytes(&pixels_[y * kW + x0], static_cast<size_t>(x1 - x0 + 1), c);
  }
  changed();
}

void Framebuffer::rectangle(int left, int top, int right, int bottom) {
  draw_line(left, top, right, top);
  draw_line(right, top, right, bottom);
  draw_line(right, bottom, left, bottom);
  draw_line(left, bottom, left, top);
  changed();
}

void Framebuffer::dotsrel(int dx, int dy, int count) {
  if (count <= 0) return;
  // A zero-length line sets its one pixel when the pattern's first bit is set.
  const bool plots = (line_pattern_ & 0x8000u) != 0;
  const uint8_t c = static_cast<uint8_t>(color_);
  const int64_t last_x = int64_t(cur_x_) + int64_t(dx) * count;
  const int64_t last_y = int64_t(cur_y_) + int64_t(dy) * count;
  const auto on_screen = [](int64_t x, int64_t y) { return x >= 0 && x < kW && y >= 0 && y < kH; };
  if (on_screen(cur_x_, cur_y_) && on_screen(last_x, last_y)) {
    // A straight run from one point of the screen to another stays on it: no clipping.
    if (plots) {
      uint8_t* p = &pixels_[cur_y_ * kW + cur_x_];
      const int64_t step = int64_t(dy) * kW + dx;
      for (int i = 0; i < count; ++i) *(p += step) = c;
    }
    moveto(static_cast<int>(last_x), static_cast<int>(last_y));
  } else {
    int x = cur_x_, y = cur_y_;
    for (int i = 0; i < count; ++i) {
      x = clamp_to_int(int64_t(x) + dx);
      y = clamp_to_int(int64_t(y) + dy);
      if (plots && on_screen(x, y)) pixels_[y * kW + x] = c;
    }
    moveto(x, y);
  }
  changed();
}

void Framebuffer::vlines(int x0, const int* top, const int* bottom, int n) {
  if (n <= 0) return;
  if (line_pattern_ != 0xFFFF) {
    for (int i = 0; i < n; ++i) draw_line(int64_t(x0) + i, top[i], int64_t(x0) + i, bottom[i]);
  } else {
    // Only the columns on the screen, each clipped at the top and bottom edges.
    const uint8_t c = static_cast<uint8_t>(color_);
    const int64_t first = std::max<int64_t>(0, -int64_t(x0));
    const int64_t end = std::min<int64_t>(n, kW - int64_t(x0));
    for (int64_t i = first; i < end; ++i) {
      const int64_t a = std::min(top[i], bottom[i]), b = std::max(top[i], bottom[i]);
      column(x0 + i, a, b, c);
    }
  }
  changed();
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
