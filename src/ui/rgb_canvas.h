// An RGB picture the host draws on beside and over the system's picture: rectangles, dashed
// lines and text in the program's 8 x 8 font, in colours taken from the palette
// the system has set, so that the host's drawing follows the colour scheme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/framebuffer.h"

namespace ui {

class RgbCanvas {
 public:
  RgbCanvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* data() { return rgb_.data(); }
  const uint8_t* data() const { return rgb_.data(); }
  uint32_t at(int x, int y) const;

  // The framebuffer's picture through its palette in rows 0 to 479.
  void put_picture(const pc::Framebuffer& fb);
  // Inclusive rectangle, clipped to the canvas.
  void fill(int x0, int y0, int x1, int y1, uint32_t rgb);
  // Column x from y0 to y1 in dashes of three pixels, so that what lies under it still shows.
  void dashed_vline(int x, int y0, int y1, uint32_t rgb);
  // Row y from x0 to x1 in the same dashes.
  void dashed_hline(int x0, int x1, int y, uint32_t rgb);
  // Text from (x, y), its glyph pixels only; what does not fit is cut off.
  void text(int x, int y, const std::string& s, uint32_t rgb);

 private:
  void put(int x, int y, uint32_t rgb);
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

// The colour palette index `index` shows on `fb` now.
inline uint32_t palette_rgb(const pc::Framebuffer& fb, int index) {
  return pc::Framebuffer::ega_to_rgb(fb.palette_entry(index & 15));
}

}  // namespace ui
