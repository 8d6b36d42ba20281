// Text recognition over the viewer's own 8 x 8 font.
#include "support/screen_text.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "pc/font8x8.h"

namespace testing_screen {

bool load_png(const std::string& path, Image* out, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (why) *why = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) {
    if (why) *why = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

Image from_framebuffer(const pc::Framebuffer& fb) {
  Image img;
  img.width = pc::Framebuffer::kWidth;
  img.height = pc::Framebuffer::kHeight;
  img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
  fb.to_rgb(img.rgb.data());
  return img;
}

namespace {

// The foreground of a cell against one of its colours taken as the background.
void mask_against(const Image& img, int x, int y, uint32_t bg, uint8_t mask[8]) {
  for (int r = 0; r < 8; ++r) {
    mask[r] = 0;
    for (int c = 0; c < 8; ++c)
      if (img.at(x + c, y + r) != bg) mask[r] |= static_cast<uint8_t>(0x80 >> c);
  }
}

bool is_glyph(int code, const uint8_t mask[8]) {
  for (int r = 0; r < 8; ++r)
    if (pc::kFont8x8[code][r] != mask[r]) return false;
  return true;
}

// The code whose glyph the mask is: the printable ASCII characters first, then the PC's other
// characters (the CR a command line ends with is a note), since a few of those share a glyph.
char glyph_for(const uint8_t mask[8]) {
  for (int code = 0x21; code < 0x7F; ++code)
    if (is_glyph(code, mask)) return static_cast<char>(code);
  for (int code = 1; code < 256; ++code)
    if ((code < 0x21 || code >= 0x7F) && is_glyph(code, mask)) return static_cast<char>(code);
  return '?';
}

bool inside(const Image& img, int x, int y) {
  return x >= 0 && y >= 0 && x + 8 <= img.width && y + 8 <= img.height;
}

// The colours of a cell, most common first.
std::vector<uint32_t> colours_of(const Image& img, int x, int y) {
  std::map<uint32_t, int> counts;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ++counts[img.at(x + c, y + r)];
  std::vector<std::pair<int, uint32_t>> by_count;
  for (const auto& [colour, n] : counts) by_count.push_back({-n, colour});
  std::sort(by_count.begin(), by_count.end());
  std::vector<uint32_t> out;
  for (const auto& p : by_count) out.push_back(p.second);
  return out;
}

// The character of a cell: each of its colours is tried as the background, the most common
// first, so that glyphs with more set than clear pixels are read too.
char read_cell(const Image& img, int x, int y) {
  if (!inside(img, x, y)) return '?';
  std::vector<uint32_t> colours = colours_of(img, x, y);
  if (colours.size() == 1) return ' ';
  for (uint32_t bg : colours) {
    uint8_t mask[8];
    mask_against(img, x, y, bg, mask);
    char ch = glyph_for(mask);
    if (ch != '?') return ch;
  }
  return '?';
}

}  // namespace

Image picture_part(const Image& img) {
  if (img.width != 640 || img.height <= 480) return img;
  Image part = img;
  part.height = 480;
  part.rgb.resize(size_t(640) * 480 * 3);
  return part;
}

std::string read_text(const Image& img, int x, int y, int cells) {
  std::string s;
  for (int i = 0; i < cells; ++i) s += read_cell(img, x + 8 * i, y);
  return s;
}

uint32_t text_colour(const Image& img, int x, int y) {
  if (!inside(img, x, y)) return 0xFFFFFFFF;
  std::vector<uint32_t> colours = colours_of(img, x, y);
  for (uint32_t bg : colours) {
    uint8_t mask[8];
    mask_against(img, x, y, bg, mask);
    if (glyph_for(mask) == '?') continue;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (img.at(x + c, y + r) != bg) return img.at(x + c, y + r);
  }
  return 0xFFFFFFFF;
}

uint32_t scheme1_rgb(uint8_t index) {
  static const uint8_t kScheme1[16] = {0, 1, 2, 3, 0, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return pc::Framebuffer::ega_to_rgb(kScheme1[index & 15]);
}

std::vector<uint8_t> above_message_lines(const std::string& png) {
  constexpr int kMessageLinesTop = 432;
  Image img;
  std::string why;
  EXPECT_TRUE(load_png(png, &img, &why)) << why;
  if (img.height < kMessageLinesTop) return {};
  return std::vector<uint8_t>(img.rgb.begin(), img.rgb.begin() + kMessageLinesTop * img.width * 3);
}

}  // namespace testing_screen
