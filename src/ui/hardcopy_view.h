// The instrument's screen image as its hardcopy brought it: checked, decoded by SDL2's
// bitmap reader (never by hand), and shown over the picture, scaled up by a whole factor,
// until the next key. What comes down the line can be anything, so before SDL2 sees it the
// file must be a Windows bitmap whose header agrees with its length, of the instrument's
// screen size (320 x 240, or 240 x 320 printed upright), in a depth and compression the
// instrument's formats use (1, 4, 8 or 24 bits; uncompressed, RLE8 or RLE4), its pixel data
// inside the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/rgb_canvas.h"

namespace ui {

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;   // width x height RGB bytes, rows from the top
};

// False, with why in words ("its header gives 38518 bytes, 21740 came"), for a file that is
// no such bitmap or that SDL2 cannot read.
bool decode_screen_image(const std::string& file, ScreenImage* out, std::string* why);

class HardcopyView {
 public:
  static constexpr int kScreenWidth = 320;
  static constexpr int kScreenHeight = 240;

  void show(ScreenImage image);
  void hide();
  bool shown() const { return shown_; }
  const ScreenImage& image() const { return image_; }
  uint64_t generation() const { return generation_; }
  // Over the picture's rows (0 to 479), centred, at the largest whole scale that fits.
  void draw(RgbCanvas& canvas) const;

 private:
  ScreenImage image_;
  bool shown_ = false;
  uint64_t generation_ = 0;
};

}  // namespace ui
