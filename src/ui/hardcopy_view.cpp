// The hardcopy's checks, SDL2's decoding and the host view.
#include "ui/hardcopy_view.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/framebuffer.h"

namespace ui {

namespace {

uint32_t le(const std::string& s, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
  return v;
}

bool refuse(std::string* why, const char* form, long a = 0, long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, form, a, b);
  if (why) *why = text;
  return false;
}

// The header's word on the file, checked against what came.
bool check_header(const std::string& f, std::string* why) {
  constexpr size_t kHeaders = 14 + 40;
  if (f.size() < 2 || f.compare(0, 2, "BM") != 0) return refuse(why, "not a bitmap");
  if (f.size() < kHeaders) return refuse(why, "cut: %ld bytes, less than a bitmap's headers", long(f.size()));
  const uint32_t size = le(f, 2, 4);
  if (size != f.size())
    return refuse(why, "its header gives %ld bytes, %ld came", long(size), long(f.size()));
  const uint32_t offset = le(f, 10, 4);
  const uint32_t info = le(f, 14, 4);
  if (info < 40 || info > 124 || 14 + info > f.size()) return refuse(why, "damaged: its header is no bitmap's");
  const auto width = int32_t(le(f, 18, 4));
  const auto height = int32_t(le(f, 22, 4));
  const long w = width, h = std::labs(long(height));
  const bool upright = w == HardcopyView::kScreenHeight && h == HardcopyView::kScreenWidth;
  if (!(w == HardcopyView::kScreenWidth && h == HardcopyView::kScreenHeight) && !upright)
    return refuse(why, "its size %ld x %ld is not the instrument's screen (320 x 240)", w, h);
  const uint32_t planes = le(f, 26, 2), bits = le(f, 28, 2), compression = le(f, 30, 4);
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  if (planes != 1 || !(bits == 1 || bits == 4 || bits == 8 || bits == 24) ||
      !(compression == 0 || rle))
    return refuse(why, "damaged: %ld bits a pixel, compression %ld", long(bits), long(compression));
  const uint32_t colours = le(f, 46, 4);
  if (bits < 24 && colours > (1u << bits)) return refuse(why, "damaged: %ld colours", long(colours));
  const size_t palette = bits < 24 ? 4 * size_t(colours ? colours : 1u << bits) : 0;
  if (offset < 14 + info + palette || offset > f.size())
    return refuse(why, "damaged: its pixels begin at %ld of %ld bytes", long(offset), long(f.size()));
  if (compression == 0) {
    const size_t row = (size_t(w) * bits + 31) / 32 * 4;
    if (offset + row * size_t(h) > f.size())
      return refuse(why, "cut: its pixels need %ld bytes, %ld came", long(offset + row * size_t(h)),
                    long(f.size()));
  }
  return true;
}

}  // namespace

bool decode_screen_image(const std::string& file, ScreenImage* out, std::string* why) {
  if (!check_header(file, why)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface* read = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  SDL_Surface* rgb = read ? SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
  if (read) SDL_FreeSurface(read);
  if (!rgb) {
    if (why) *why = std::string("damaged: ") + SDL_GetError();
    return false;
  }
  ScreenImage im;
  im.width = rgb->w;
  im.height = rgb->h;
  im.rgb.resize(size_t(im.width) * size_t(im.height) * 3);
  for (int y = 0; y < im.height; ++y)
    std::copy_n(static_cast<const uint8_t*>(rgb->pixels) + size_t(y) * size_t(rgb->pitch),
                size_t(im.width) * 3, im.rgb.data() + size_t(y) * size_t(im.width) * 3);
  SDL_FreeSurface(rgb);
  *out = std::move(im);
  return true;
}

void HardcopyView::show(ScreenImage image) {
  image_ = std::move(image);
  shown_ = true;
  ++generation_;
}

void HardcopyView::hide() {
  if (!shown_) return;
  shown_ = false;
  ++generation_;
}

void HardcopyView::draw(RgbCanvas& canvas) const {
  if (!shown_ || image_.width <= 0 || image_.height <= 0) return;
  const int rows = std::min(canvas.height(), pc::Framebuffer::kHeight);
  const int scale = std::max(1, std::min(canvas.width() / image_.width, rows / image_.height));
  const int left = (canvas.width() - image_.width * scale) / 2;
  const int top = (rows - image_.height * scale) / 2;
  canvas.fill(0, 0, canvas.width() - 1, rows - 1, 0x000000);
  for (int y = 0; y < image_.height; ++y)
    for (int x = 0; x < image_.width; ++x) {
      const uint8_t* p = image_.rgb.data() + (size_t(y) * size_t(image_.width) + size_t(x)) * 3;
      const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      canvas.fill(left + x * scale, top + y * scale, left + (x + 1) * scale - 1,
                  top + (y + 1) * scale - 1, c);
    }
}

}  // namespace ui
