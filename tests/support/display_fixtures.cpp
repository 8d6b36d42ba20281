// Helpers for screen tests.
#include "support/display_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "state/viewer_state.h"
#include "host/png_writer.h"

namespace testing_display {

namespace {

using pc::Framebuffer;

bool on_screen(int x, int y) {
  return x >= 0 && y >= 0 && x < Framebuffer::kWidth && y < Framebuffer::kHeight;
}

template <typename F>
void each_pixel(const Framebuffer& fb, Rect r, F f) {
  int l = std::max(r.left, 0), t = std::max(r.top, 0);
  int rt = std::min(r.right, Framebuffer::kWidth - 1);
  int b = std::min(r.bottom, Framebuffer::kHeight - 1);
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= rt; ++x) f(fb.index_at(x, y));
}

}  // namespace

uint8_t pixel(const Framebuffer& fb, int x, int y) {
  return on_screen(x, y) ? fb.index_at(x, y) : 255;
}

int count_colour(const Framebuffer& fb, Rect r, uint8_t colour) {
  int n = 0;
  each_pixel(fb, r, [&](uint8_t c) { n += c == colour; });
  return n;
}

bool all_colour(const Framebuffer& fb, Rect r, uint8_t colour) {
  bool all = true;
  each_pixel(fb, r, [&](uint8_t c) { all = all && c == colour; });
  return all;
}

std::map<uint8_t, int> colour_counts(const Framebuffer& fb, Rect r) {
  std::map<uint8_t, int> m;
  each_pixel(fb, r, [&](uint8_t c) { ++m[c]; });
  return m;
}

std::vector<int> rows_of(const Framebuffer& fb, int x, uint8_t colour) {
  std::vector<int> v;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    if (pixel(fb, x, y) == colour) v.push_back(y);
  return v;
}

std::vector<int> columns_of(const Framebuffer& fb, int y, uint8_t colour) {
  std::vector<int> v;
  for (int x = 0; x < Framebuffer::kWidth; ++x)
    if (pixel(fb, x, y) == colour) v.push_back(x);
  return v;
}

std::vector<int> span(int from, int to, int step) {
  std::vector<int> v;
  for (int i = from; i <= to; i += step) v.push_back(i);
  return v;
}

std::string dump(const Framebuffer& fb, Rect r) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      uint8_t c = pixel(fb, x, y);
      s += c < 16 ? kDigits[c] : '.';
    }
    s += '\n';
  }
  return s;
}

void fill_record(int ch, int16_t value) {
  for (int i = 0; i < kRecordPoints; ++i) Curve[ch][i] = value;
}

void load_signal(int ch, Signal s) {
  // Each signal sits around its channel's default ground level and keeps within -128..127.
  static const int kCentre[4] = {-75, -25, 25, 75};
  const int centre = kCentre[ch & 3];
  uint32_t seed = 12345u + static_cast<uint32_t>(ch);
  for (int i = 0; i < kRecordPoints; ++i) {
    int v = 0;
    switch (s) {
      case Signal::kSine:   // five periods, 2.4 divisions peak to peak
        v = centre + static_cast<int>(std::lround(30.0 * std::sin(2.0 * M_PI * i / 500.0)));
        break;
      case Signal::kSquare:   // four periods, one division high
        v = centre + ((i / 312) % 2 ? -12 : 12);
        break;
      case Signal::kRamp:   // saw tooth, three periods, two divisions
        v = centre - 25 + (i % 833) * 50 / 833;
        break;
      case Signal::kNoise:
        seed = seed * 1103515245u + 12345u;
        v = centre + static_cast<int>((seed >> 16) % 21) - 10;
        break;
    }
    Curve[ch][i] = static_cast<int16_t>(std::clamp(v, -128, 127));
  }
}

void load_four_channels() {
  load_signal(0, Signal::kSine);
  load_signal(1, Signal::kSquare);
  load_signal(2, Signal::kRamp);
  load_signal(3, Signal::kNoise);
  for (int ch = 0; ch < 4; ++ch) DispWave[ch] = 1;
}

std::string write_shot(const Framebuffer& fb, const std::string& name) {
  const char* dir = std::getenv("TDS_SHOTS_DIR");
  if (!dir || !*dir) return "";
  std::string path = std::string(dir) + "/" + name + ".png";
  return host::write_png(fb, path) ? path : "";
}

}  // namespace testing_display
