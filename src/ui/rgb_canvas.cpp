// Drawing on the host's RGB canvas.
#include "ui/rgb_canvas.h"

#include <algorithm>

#include "pc/font8x8.h"

namespace ui {

RgbCanvas::RgbCanvas(int width, int height)
    : width_(width), height_(height), rgb_(size_t(width) * height * 3) {}

uint32_t RgbCanvas::at(int x, int y) const {
  const uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void RgbCanvas::put(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
  p[0] = uint8_t(rgb >> 16);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb);
}

void RgbCanvas::put_picture(const pc::Framebuffer& fb) {
  if (width_ != pc::Framebuffer::kWidth || height_ < pc::Framebuffer::kHeight) return;
  fb.to_rgb(rgb_.data());
}

void RgbCanvas::fill(int x0, int y0, int x1, int y1, uint32_t rgb) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1), y1 = std::min(y1, height_ - 1);
  if (x0 > x1 || y0 > y1) return;
  const uint8_t r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
  for (int y = y0; y <= y1; ++y) {
    uint8_t* p = &rgb_[(size_t(y) * width_ + size_t(x0)) * 3];
    for (int x = x0; x <= x1; ++x, p += 3) p[0] = r, p[1] = g, p[2] = b;
  }
}

void RgbCanvas::dashed_vline(int x, int y0, int y1, uint32_t rgb) {
  for (int y = y0; y <= y1; ++y)
    if ((y - y0) % 4 != 3) put(x, y, rgb);
}

void RgbCanvas::dashed_hline(int x0, int x1, int y, uint32_t rgb) {
  for (int x = x0; x <= x1; ++x)
    if ((x - x0) % 4 != 3) put(x, y, rgb);
}

void RgbCanvas::text(int x, int y, const std::string& s, uint32_t rgb) {
  for (size_t i = 0; i < s.size(); ++i, x += 8) {
    if (x >= width_) return;
    const uint8_t* glyph = pc::kFont8x8[static_cast<uint8_t>(s[i])];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (glyph[row] & (0x80 >> col)) put(x + col, y + row, rgb);
  }
}

}  // namespace ui
