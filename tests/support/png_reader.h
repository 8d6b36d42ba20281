// Reads a PNG file back as 8-bit RGB, for tests of what the program writes.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_pc {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;   // width * height * 3 bytes, rows from the top
};

inline bool read_png_rgb(const std::string& path, RgbImage* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace testing_pc
