// The instrument's own screen as its hardcopy prints it: 320 x 240 pixels in 16 colours
// (black screen, grey graticule of 10 x 8 divisions of 25 pixels, CH1 yellow, CH2 cyan, CH3
// magenta, CH4 green), the traces of what the display shows, the ground and trigger markers,
// the readouts below and the menu at the right, drawn from the instrument's state. And the
// two image files of it that the simulator sends: a BMP of 4 bits a pixel, and the same
// run-length encoded (RLE4), which the HARDCopy:FORMat words BMP and RLE ask for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "sim/signals.h"

namespace sim {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

class ScreenImage {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kColours = 16;

  ScreenImage() : index_(size_t(kWidth) * kHeight, 0) {}
  // Palette index of a pixel, 0 outside the screen.
  uint8_t at(int x, int y) const;
  Rgb rgb(int x, int y) const { return palette()[at(x, y)]; }
  // Outside the screen nothing is drawn.
  void set(int x, int y, uint8_t colour);
  static const std::array<Rgb, kColours>& palette();

 private:
  std::vector<uint8_t> index_;
};

// What the screen shows at a moment.
struct ScreenContent {
  const Scenario* setup = nullptr;             // channels, time base, trigger
  std::array<std::optional<Record>, 4> traces;  // the displayed channels' records
  bool running = true;
  bool triggered = true;        // the last acquisition found its trigger
  AcquireMode mode = AcquireMode::Sample;
  unsigned numavg = 16;
  double trigger_index = 1250;  // where the trigger point lies in the record
};

ScreenImage draw_screen(const ScreenContent& c);

enum class ImageFormat { Bmp, Rle };
// The image file: a Windows bitmap, bottom-up, 4 bits a pixel with its 16-colour palette,
// uncompressed or RLE4-encoded.
std::string image_file(const ScreenImage& image, ImageFormat format);

}  // namespace sim
