// The instrument's screen drawn from its state, and its bitmap files.
#include "sim/screen_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// Palette indexes.
enum : uint8_t {
  kBlack,
  kGrid,
  kText,
  kCh1,
  kCh2,
  kCh3,
  kCh4,
  kTrigger,
  kMenu,
  kMenuEdge,
  kChosen,
};
constexpr uint8_t kChannelColour[4] = {kCh1, kCh2, kCh3, kCh4};

// The graticule: 10 x 8 divisions of 25 pixels, its left edge and top.
constexpr int kDiv = 25;
constexpr int kLeft = 8;
constexpr int kTop = 14;
constexpr int kRight = kLeft + 10 * kDiv;
constexpr int kBottom = kTop + 8 * kDiv;
constexpr int kCentre = kTop + 4 * kDiv;
constexpr int kMenuLeft = 263;

// A 5 x 7 font: five columns a glyph, bit 0 the top row.
struct Glyph {
  char c;
  uint8_t col[5];
};
constexpr Glyph kFont[] = {
    {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}}, {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}},
    {'2', {0x42, 0x61, 0x51, 0x49, 0x46}}, {'3', {0x21, 0x41, 0x45, 0x4B, 0x31}},
    {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}}, {'5', {0x27, 0x45, 0x45, 0x45, 0x39}},
    {'6', {0x3C, 0x4A, 0x49, 0x49, 0x30}}, {'7', {0x01, 0x71, 0x09, 0x05, 0x03}},
    {'8', {0x36, 0x49, 0x49, 0x49, 0x36}}, {'9', {0x06, 0x49, 0x49, 0x29, 0x1E}},
    {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}}, {'B', {0x7F, 0x49, 0x49, 0x49, 0x36}},
    {'C', {0x3E, 0x41, 0x41, 0x41, 0x22}}, {'D', {0x7F, 0x41, 0x41, 0x22, 0x1C}},
    {'E', {0x7F, 0x49, 0x49, 0x49, 0x41}}, {'F', {0x7F, 0x09, 0x09, 0x01, 0x01}},
    {'G', {0x3E, 0x41, 0x41, 0x51, 0x32}}, {'H', {0x7F, 0x08, 0x08, 0x08, 0x7F}},
    {'I', {0x00, 0x41, 0x7F, 0x41, 0x00}}, {'K', {0x7F, 0x08, 0x14, 0x22, 0x41}},
    {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}}, {'M', {0x7F, 0x02, 0x04, 0x02, 0x7F}},
    {'N', {0x7F, 0x04, 0x08, 0x10, 0x7F}}, {'O', {0x3E, 0x41, 0x41, 0x41, 0x3E}},
    {'P', {0x7F, 0x09, 0x09, 0x09, 0x06}}, {'R', {0x7F, 0x09, 0x19, 0x29, 0x46}},
    {'S', {0x46, 0x49, 0x49, 0x49, 0x31}}, {'T', {0x01, 0x01, 0x7F, 0x01, 0x01}},
    {'U', {0x3F, 0x40, 0x40, 0x40, 0x3F}}, {'V', {0x1F, 0x20, 0x40, 0x20, 0x1F}},
    {'W', {0x7F, 0x20, 0x18, 0x20, 0x7F}}, {'X', {0x63, 0x14, 0x08, 0x14, 0x63}},
    {'Y', {0x03, 0x04, 0x78, 0x04, 0x03}}, {'Z', {0x61, 0x51, 0x49, 0x45, 0x43}},
    {'a', {0x20, 0x54, 0x54, 0x54, 0x78}}, {'c', {0x38, 0x44, 0x44, 0x44, 0x20}},
    {'d', {0x38, 0x44, 0x44, 0x48, 0x7F}}, {'e', {0x38, 0x54, 0x54, 0x54, 0x18}},
    {'f', {0x08, 0x7E, 0x09, 0x01, 0x02}}, {'g', {0x0C, 0x52, 0x52, 0x52, 0x3E}},
    {'h', {0x7F, 0x08, 0x04, 0x04, 0x78}}, {'i', {0x00, 0x44, 0x7D, 0x40, 0x00}},
    {'k', {0x7F, 0x10, 0x28, 0x44, 0x00}}, {'l', {0x00, 0x41, 0x7F, 0x40, 0x00}},
    {'m', {0x7C, 0x04, 0x18, 0x04, 0x78}}, {'n', {0x7C, 0x08, 0x04, 0x04, 0x78}},
    {'o', {0x38, 0x44, 0x44, 0x44, 0x38}}, {'p', {0x7C, 0x14, 0x14, 0x14, 0x08}},
    {'q', {0x08, 0x14, 0x14, 0x18, 0x7C}}, {'r', {0x7C, 0x08, 0x04, 0x04, 0x08}},
    {'s', {0x48, 0x54, 0x54, 0x54, 0x20}}, {'t', {0x04, 0x3F, 0x44, 0x40, 0x20}},
    {'u', {0x3C, 0x40, 0x40, 0x20, 0x7C}}, {'v', {0x1C, 0x20, 0x40, 0x20, 0x1C}},
    {'y', {0x0C, 0x50, 0x50, 0x50, 0x3C}}, {'.', {0x00, 0x60, 0x60, 0x00, 0x00}},
    {'-', {0x08, 0x08, 0x08, 0x08, 0x08}}, {':', {0x00, 0x36, 0x36, 0x00, 0x00}},
    {'/', {0x20, 0x10, 0x08, 0x04, 0x02}}, {'\'', {0x00, 0x05, 0x03, 0x00, 0x00}},
    {'+', {0x08, 0x08, 0x3E, 0x08, 0x08}}, {'%', {0x23, 0x13, 0x08, 0x64, 0x62}},
};

const Glyph* glyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;   // a blank
}

class Painter {
 public:
  explicit Painter(ScreenImage& image) : im_(image) {}
  void dot(int x, int y, uint8_t c) { im_.set(x, y, c); }
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) im_.set(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int x = x0; x <= x1; ++x) im_.set(x, y0, c), im_.set(x, y1, c);
    for (int y = y0; y <= y1; ++y) im_.set(x0, y, c), im_.set(x1, y, c);
  }
  // Text with its top left at (x, y), 6 pixels a character; the x after it.
  int text(int x, int y, const std::string& s, uint8_t c) {
    for (char ch : s) {
      if (const Glyph* g = glyph(ch))
        for (int col = 0; col < 5; ++col)
          for (int row = 0; row < 7; ++row)
            if (g->col[col] >> row & 1) im_.set(x + col, y + row, c);
      x += 6;
    }
    return x;
  }

 private:
  ScreenImage& im_;
};

// "500mV", "1.00V", "2.50ms", "10.0us": three digits and a prefix, as the readouts show them.
std::string engineering(double v, const char* unit) {
  static const struct {
    double scale;
    const char* prefix;
  } kPrefixes[] = {{1e-9, "n"}, {1e-6, "u"}, {1e-3, "m"}, {1, ""}, {1e3, "k"}};
  const double a = std::fabs(v);
  if (a == 0) return std::string("0.00") + unit;
  size_t p = 0;
  while (p + 1 < std::size(kPrefixes) && a >= kPrefixes[p + 1].scale * 0.9995) ++p;
  const double m = v / kPrefixes[p].scale;
  char buf[32];
  const double am = std::fabs(m);
  const char* form = am >= 99.95 ? "%.0f%s%s" : am >= 9.995 ? "%.1f%s%s" : "%.2f%s%s";
  std::snprintf(buf, sizeof buf, form, m, kPrefixes[p].prefix, unit);
  return buf;
}

void draw_graticule(Painter& p) {
  p.frame(kLeft, kTop, kRight, kBottom, kGrid);
  // Dots every fifth of a division on the centre lines, every division elsewhere.
  for (int d = 1; d < 10; ++d)
    for (int y = kTop + 5; y < kBottom; y += 5) p.dot(kLeft + d * kDiv, y, kGrid);
  for (int d = 1; d < 8; ++d)
    for (int x = kLeft + 5; x < kRight; x += 5) p.dot(x, kTop + d * kDiv, kGrid);
  for (int x = kLeft + 1; x < kRight; ++x)
    if ((x - kLeft) % 5 == 0) p.dot(x, kCentre - 1, kGrid), p.dot(x, kCentre + 1, kGrid);
  const int mid = kLeft + 5 * kDiv;
  for (int y = kTop + 1; y < kBottom; ++y)
    if ((y - kTop) % 5 == 0) p.dot(mid - 1, y, kGrid), p.dot(mid + 1, y, kGrid);
}

// The record across the graticule: ten points a column, each column a line from its lowest
// to its highest point and joined to the one before; one level a pixel, 0 the centre line.
void draw_trace(Painter& p, const Record& r, uint8_t colour) {
  int last_lo = 0, last_hi = 0;
  for (int col = 0; col < 10 * kDiv; ++col) {
    int lo = 127, hi = -128;
    for (size_t i = size_t(col) * 10; i < size_t(col) * 10 + 10; ++i) {
      lo = std::min<int>(lo, r[i]);
      hi = std::max<int>(hi, r[i]);
    }
    int from = lo, to = hi;
    if (col > 0) from = std::min(from, last_hi), to = std::max(to, last_lo);
    last_lo = lo, last_hi = hi;
    for (int v = from; v <= to; ++v) {
      const int y = kCentre - v;
      if (y > kTop && y < kBottom) p.dot(kLeft + 1 + col, y, colour);
    }
  }
}

}  // namespace

uint8_t ScreenImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return index_[size_t(y) * kWidth + size_t(x)];
}

void ScreenImage::set(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  index_[size_t(y) * kWidth + size_t(x)] = colour & 0x0F;
}

const std::array<Rgb, ScreenImage::kColours>& ScreenImage::palette() {
  static const std::array<Rgb, kColours> p = {{
      {0, 0, 0},        // screen
      {120, 120, 120},  // graticule
      {255, 255, 255},  // text
      {255, 255, 0},    // CH1
      {0, 220, 255},    // CH2
      {255, 64, 255},   // CH3
      {0, 255, 64},     // CH4
      {255, 140, 0},    // trigger markers
      {40, 40, 72},     // menu
      {150, 150, 170},  // menu edges
      {255, 200, 120},  // the menu's choice
  }};
  return p;
}

ScreenImage draw_screen(const ScreenContent& c) {
  ScreenImage im;
  Painter p(im);
  const Scenario& s = *c.setup;
  draw_graticule(p);

  // The top line: the acquisition's state and the time base's position.
  p.text(kLeft, 3, "Sim", kText);
  const char* state = !c.running ? "Stop" : c.triggered ? "Trig'd" : "Auto";
  p.text(kLeft + 30, 3, state, c.running ? kCh4 : kTrigger);
  p.text(kLeft + 120, 3, "M Pos: " + engineering(s.horizontal_position, "s"), kText);

  for (size_t ch = 0; ch < 4; ++ch) {
    if (!s.channel[ch].on || !c.traces[ch]) continue;
    draw_trace(p, *c.traces[ch], kChannelColour[ch]);
    // The ground marker at the left edge: the channel's number at its position.
    const int y = std::clamp(kCentre - int(std::lround(s.channel[ch].position * kDiv)), kTop,
                             kBottom - 7);
    p.text(1, y - 3, std::to_string(ch + 1), kChannelColour[ch]);
  }

  // The trigger point at the top and, for a channel's trigger, its level at the right edge.
  const int tx = kLeft + 1 + int(std::lround(c.trigger_index / 10.0));
  if (tx > kLeft && tx < kRight) {
    p.fill(tx - 2, kTop + 1, tx + 2, kTop + 1, kTrigger);
    p.fill(tx - 1, kTop + 2, tx + 1, kTop + 2, kTrigger);
    p.dot(tx, kTop + 3, kTrigger);
  }
  const int source = int(s.trigger_source);
  if (source < 4) {
    const ChannelSetup& t = s.channel[size_t(source)];
    const double div = s.trigger_level / t.volts_per_div + t.position;
    const int ty = kCentre - int(std::lround(div * kDiv));
    if (ty > kTop && ty < kBottom)
      for (int i = 0; i < 3; ++i) p.fill(kRight + 1 + i, ty - 2 + i, kRight + 1 + i, ty + 2 - i, kTrigger);
  }

  // The readouts below the graticule: each displayed channel's scale, the time base, the
  // trigger's source, slope and level.
  int x = kLeft;
  for (size_t ch = 0; ch < 4; ++ch) {
    if (!s.channel[ch].on) continue;
    const int row = ch < 2 ? 0 : 1;
    const int col = int(ch % 2);
    x = kLeft + col * 66;
    p.text(x, kBottom + 4 + row * 10, "CH" + std::to_string(ch + 1), kChannelColour[ch]);
    p.text(x + 20, kBottom + 4 + row * 10, engineering(s.channel[ch].volts_per_div, "V"), kText);
  }
  p.text(kLeft + 136, kBottom + 4, "M " + engineering(s.time_per_div, "s"), kText);
  static const char* kSources[] = {"CH1", "CH2", "CH3", "CH4", "EXT", "EXT5", "LINE"};
  const int after = p.text(kLeft + 136, kBottom + 14, kSources[source], source < 4 ? kChannelColour[source] : uint8_t(kText));
  p.text(after + 4, kBottom + 14, "/ " + engineering(s.trigger_level, "V"), kText);

  // The menu at the right: the acquisition's.
  p.fill(kMenuLeft, kTop, ScreenImage::kWidth - 1, kBottom, kMenu);
  p.frame(kMenuLeft, kTop, ScreenImage::kWidth - 1, kBottom, kMenuEdge);
  p.text(kMenuLeft + 4, kTop + 4, "Acquire", kText);
  static const char* kModes[] = {"Sample", "Peak", "Average"};
  for (int i = 0; i < 3; ++i) {
    const int top = kTop + 18 + i * 36;
    p.frame(kMenuLeft + 2, top, ScreenImage::kWidth - 3, top + 32, kMenuEdge);
    const bool chosen = int(c.mode) == i;
    p.text(kMenuLeft + 5, top + 6, kModes[i], chosen ? kChosen : kText);
    if (i == 1) p.text(kMenuLeft + 5, top + 16, "Detect", chosen ? kChosen : kText);
  }
  const int top = kTop + 18 + 3 * 36;
  p.frame(kMenuLeft + 2, top, ScreenImage::kWidth - 3, top + 32, kMenuEdge);
  p.text(kMenuLeft + 5, top + 6, "Averages", kText);
  p.text(kMenuLeft + 5, top + 16, std::to_string(c.numavg), kText);
  return im;
}

namespace {

void put16(std::string* out, unsigned v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char(v >> 8 & 0xFF));
}
void put32(std::string* out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Row y of the picture in RLE4: runs of one colour, at most 255 pixels each.
void rle4_row(const ScreenImage& im, int y, std::string* out) {
  int x = 0;
  while (x < ScreenImage::kWidth) {
    const uint8_t c = im.at(x, y);
    int n = 1;
    while (x + n < ScreenImage::kWidth && n < 255 && im.at(x + n, y) == c) ++n;
    out->push_back(char(n));
    out->push_back(char(c << 4 | c));
    x += n;
  }
}

}  // namespace

std::string image_file(const ScreenImage& im, ImageFormat format) {
  constexpr uint32_t kHeaders = 14 + 40 + 4 * ScreenImage::kColours;
  std::string pixels;
  // Rows bottom first, as a bitmap with a positive height lays them out.
  for (int y = ScreenImage::kHeight - 1; y >= 0; --y) {
    if (format == ImageFormat::Bmp) {
      for (int x = 0; x < ScreenImage::kWidth; x += 2)
        pixels.push_back(char(im.at(x, y) << 4 | im.at(x + 1, y)));
    } else {
      rle4_row(im, y, &pixels);
      pixels.push_back(0);
      pixels.push_back(y == 0 ? 1 : 0);   // end of the line; after the top one, of the bitmap
    }
  }
  std::string out = "BM";
  put32(&out, kHeaders + uint32_t(pixels.size()));
  put32(&out, 0);
  put32(&out, kHeaders);
  put32(&out, 40);
  put32(&out, ScreenImage::kWidth);
  put32(&out, ScreenImage::kHeight);
  put16(&out, 1);
  put16(&out, 4);
  put32(&out, format == ImageFormat::Bmp ? 0 : 2);   // BI_RGB, BI_RLE4
  put32(&out, uint32_t(pixels.size()));
  put32(&out, 3780);   // 96 pixels an inch
  put32(&out, 3780);
  put32(&out, ScreenImage::kColours);
  put32(&out, 0);
  for (const Rgb& c : ScreenImage::palette()) {
    out.push_back(char(c.b));
    out.push_back(char(c.g));
    out.push_back(char(c.r));
    out.push_back(0);
  }
  return out + pixels;
}

}  // namespace sim
