// The BGI calls over the framebuffer: inclusive shapes, line end points, the current
// position, clipping, palette and text, and how initgraph reports a screen that won't open.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/graphics.h"
#include "pc/font8x8.h"
#include "pc/framebuffer.h"
#include "support/virtual_pc.h"

namespace {

using Pixel = std::pair<int, int>;

class PcGraphics : public testing::Test {
 protected:
  // Every pixel not of colour `background`.
  std::set<Pixel> drawn(int background = 0) const {
    std::set<Pixel> s;
    for (int y = 0; y < pc::Framebuffer::kHeight; ++y)
      for (int x = 0; x < pc::Framebuffer::kWidth; ++x)
        if (fb().index_at(x, y) != background) s.insert({x, y});
    return s;
  }
  static std::set<Pixel> box(int l, int t, int r, int b) {
    std::set<Pixel> s;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) s.insert({x, y});
    return s;
  }
  const pc::Framebuffer& fb() const { return const_cast<testing_pc::VirtualPc&>(pc).fb(); }

  testing_pc::VirtualPc pc;
};

TEST_F(PcGraphics, BarFillsBothCornersInTheFillColourWithoutOutline) {
  setcolor(9);
  setfillstyle(SOLID_FILL, 4);
  bar(10, 20, 13, 22);
  EXPECT_EQ(drawn(), box(10, 20, 13, 22));
  EXPECT_EQ(fb().index_at(10, 20), 4);
  EXPECT_EQ(fb().index_at(13, 22), 4);

  // Corners given the other way round cover the same area; the empty pattern fills with 0.
  setfillstyle(EMPTY_FILL, 4);
  bar(13, 22, 10, 20);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(PcGraphics, RectangleIsAnInclusiveOutlineInTheCurrentColour) {
  setfillstyle(SOLID_FILL, 2);
  bar(0, 0, 100, 100);
  setcolor(3);
  rectangle(10, 20, 15, 25);
  std::set<Pixel> outline;
  for (const Pixel& p : box(10, 20, 15, 25))
    if (p.first == 10 || p.first == 15 || p.second == 20 || p.second == 25) outline.insert(p);
  std::set<Pixel> got;
  for (const Pixel& p : box(0, 0, 100, 100))
    if (fb().index_at(p.first, p.second) == 3) got.insert(p);
  EXPECT_EQ(got, outline);
  EXPECT_EQ(fb().index_at(12, 22), 2);   // inside stays as it was
}

TEST_F(PcGraphics, LinesSetBothEndsOnePixelPerStepTheSameEitherWay) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const std::vector<Case> cases = {
      {5, 5, 5, 5},     {10, 10, 30, 10}, {10, 10, 10, 40}, {0, 0, 20, 7},   {0, 7, 20, 0},
      {3, 3, 9, 30},    {9, 3, 3, 30},    {50, 50, 70, 70}, {100, 40, 60, 55}, {7, 2, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    pc.fb().reset();
    setcolor(5);
    moveto(300, 200);
    line(c.x1, c.y1, c.x2, c.y2);
    const std::set<Pixel> forward = drawn();
    EXPECT_TRUE(forward.count({c.x1, c.y1}));
    EXPECT_TRUE(forward.count({c.x2, c.y2}));
    const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
    EXPECT_EQ(forward.size(), size_t(std::max(dx, dy) + 1));
    // One pixel per step along the major axis, each next to the previous one.
    std::set<int> majors;
    for (const Pixel& p : forward) majors.insert(dx >= dy ? p.first : p.second);
    EXPECT_EQ(majors.size(), forward.size());
    EXPECT_EQ(getx(), 300);
    EXPECT_EQ(gety(), 200);

    pc.fb().reset();
    line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(drawn(), forward);
  }
}

TEST_F(PcGraphics, CurrentPositionFollowsMovesLinesAndText) {
  setcolor(7);
  moveto(40, 50);
  EXPECT_EQ(std::make_pair(getx(), gety()), std::make_pair(40, 50));
  linerel(0, 0);   // a point at the current position
  EXPECT_EQ(drawn(), (std::set<Pixel>{{40, 50}}));
  moverel(-5, 10);
  EXPECT_EQ(std::make_pair(getx(), gety()), std::make_pair(35, 60));
  lineto(35, 63);
  EXPECT_EQ(std::make_pair(getx(), gety()), std::make_pair(35, 63));
  EXPECT_EQ(fb().index_at(35, 61), 7);
  linerel(2, 0);
  EXPECT_EQ(std::make_pair(getx(), gety()), std::make_pair(37, 63));
  EXPECT_EQ(fb().index_at(37, 63), 7);
  outtext("abc");
  EXPECT_EQ(std::make_pair(getx(), gety()), std::make_pair(37 + 24, 63));
  outtextxy(0, 0, "xyz");   // leaves the position alone
  EXPECT_EQ(std::make_pair(getx(), gety()), std::make_pair(61, 63));
}

TEST_F(PcGraphics, DrawingFarBeyondEveryEdgeIsClipped) {
  setcolor(1);
  setfillstyle(SOLID_FILL, 1);

  bar(-5, 470, 5, 508);
  EXPECT_EQ(drawn(), box(0, 470, 5, 479));
  pc.fb().reset();
  bar(630, -40, 900, 3);
  EXPECT_EQ(drawn(), box(630, 0, 639, 3));
  pc.fb().reset();
  bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(drawn().size(), size_t(640 * 480));
  pc.fb().reset();
  bar(640, 0, 700, 479);
  bar(0, 480, 639, 600);
  bar(-10, 0, -1, 479);
  bar(0, -10, 639, -1);
  EXPECT_TRUE(drawn().empty());

  // Rectangles and lines with sides beyond the screen keep only their visible pixels.
  pc.fb().reset();
  rectangle(-10, -10, 700, 508);
  EXPECT_TRUE(drawn().empty());
  rectangle(12, 8, 512, 508);
  std::set<Pixel> frame;
  for (int x = 12; x <= 512; ++x) frame.insert({x, 8});
  for (int y = 8; y < 480; ++y) frame.insert({12, y}), frame.insert({512, y});
  EXPECT_EQ(drawn(), frame);

  pc.fb().reset();
  line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  std::set<Pixel> diagonal;
  for (int i = 0; i < 480; ++i) diagonal.insert({i, i});
  EXPECT_EQ(drawn(), diagonal);
  pc.fb().reset();
  line(INT_MIN, 0, INT_MAX, 0);
  line(639, INT_MAX, 639, INT_MIN);
  EXPECT_EQ(drawn().size(), size_t(640 + 479));

  pc.fb().reset();
  moveto(INT_MAX, INT_MAX);
  linerel(INT_MAX, INT_MAX);
  moverel(INT_MIN, INT_MIN);
  moverel(INT_MIN, INT_MIN);
  EXPECT_EQ(getx(), INT_MIN);   // the position saturates instead of wrapping round
  outtext("text far away");
  outtextxy(INT_MIN, INT_MAX, "more");
  outtextxy(-8, -8, "A");
  outtextxy(640, 480, "A");
  EXPECT_TRUE(drawn().empty());
}

TEST_F(PcGraphics, AClippedLineKeepsThePixelsOfTheWholeLine) {
  // The part of a line inside the screen is exactly the same line drawn where it fits,
  // shifted: clipping picks the pixels the whole line would have.
  struct Case {
    int x1, y1, x2, y2, shift_x, shift_y;
  };
  const std::vector<Case> cases = {
      {600, 100, 700, 137, -100, 0}, {-50, 10, 50, 37, 50, 0}, {300, 450, 321, 530, 0, -100},
      {200, -70, 233, 30, 0, 70},    {-7, -300, 40, 9, 7, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    pc.fb().reset();
    line(c.x1, c.y1, c.x2, c.y2);
    const std::set<Pixel> clipped = drawn();
    pc.fb().reset();
    line(c.x1 + c.shift_x, c.y1 + c.shift_y, c.x2 + c.shift_x, c.y2 + c.shift_y);
    std::set<Pixel> expected;
    for (const Pixel& p : drawn()) {
      const int x = p.first - c.shift_x, y = p.second - c.shift_y;
      if (x >= 0 && x < 640 && y >= 0 && y < 480) expected.insert({x, y});
    }
    EXPECT_FALSE(clipped.empty());
    EXPECT_EQ(clipped, expected);
  }
}

// The two batch calls draw exactly what the BGI calls they stand for draw, clipping and
// line patterns included, and leave the same current position.
TEST_F(PcGraphics, DotsrelPlotsWhatMovesAndZeroLinesPlot) {
  struct Case {
    int x, y, dx, dy, count;
    unsigned pattern;
  };
  const std::vector<Case> cases = {
      {12, 33, 5, 0, 50, 0xFFFF},        {37, 8, 0, 10, 50, 0xFFFF},
      {630, 470, 3, 2, 9, 0xFFFF},       {-20, 100, 7, 0, 12, 0xFFFF},
      {5, 5, -2, -3, 6, 0xFFFF},         {100, 100, 0, 0, 3, 0xFFFF},
      {INT_MAX - 3, 10, 2, 1, 5, 0xFFFF}, {INT_MIN + 1, 0, -1, 1, 4, 0xFFFF},
      {10, 10, 4, 4, 0, 0xFFFF},         {50, 50, 5, 0, 8, 0x7FFF},
      {50, 60, 5, 0, 8, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " step " << c.dx << "," << c.dy
                                    << " x" << c.count);
    pc.fb().reset();
    setcolor(9);
    setlinestyle(USERBIT_LINE, c.pattern, 1);
    moveto(c.x, c.y);
    dotsrel(c.dx, c.dy, c.count);
    const std::set<Pixel> batch = drawn();
    const Pixel batch_end{getx(), gety()};
    pc.fb().reset();
    setcolor(9);
    setlinestyle(USERBIT_LINE, c.pattern, 1);
    moveto(c.x, c.y);
    for (int i = 0; i < c.count; ++i) {
      moverel(c.dx, c.dy);
      linerel(0, 0);
    }
    EXPECT_EQ(batch, drawn());
    EXPECT_EQ(batch_end, (Pixel{getx(), gety()}));
  }
}

TEST_F(PcGraphics, VlinesDrawWhatOneLineAColumnDraws) {
  struct Case {
    int x0;
    std::vector<int> top, bottom;
    unsigned pattern;
    bool shows = true;
  };
  const std::vector<Case> cases = {
      {12, {133, 130, 140, 90}, {133, 135, 141, 200}, 0xFFFF},
      {-2, {10, 20, 30, 40}, {15, 25, 35, 45}, 0xFFFF},           // first columns off the left
      {637, {0, 100, 200, 300, 400}, {479, 110, 210, 310, 410}, 0xFFFF},   // off the right
      {300, {-40, 470, 200, INT_MIN}, {5, 530, 190, INT_MAX}, 0xFFFF},     // rows clipped, reversed
      {100, {10, 10}, {60, 60}, 0xF0F0},                          // a pattern applies per line
      {INT_MIN, {1}, {2}, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from column " << c.x0);
    const int n = static_cast<int>(c.top.size());
    pc.fb().reset();
    setcolor(13);
    setlinestyle(USERBIT_LINE, c.pattern, 1);
    moveto(77, 88);
    vlines(c.x0, c.top.data(), c.bottom.data(), n);
    const std::set<Pixel> batch = drawn();
    EXPECT_EQ((Pixel{getx(), gety()}), (Pixel{77, 88}));
    pc.fb().reset();
    setcolor(13);
    setlinestyle(USERBIT_LINE, c.pattern, 1);
    for (int i = 0; i < n; ++i) {
      const int x = static_cast<int>(std::max<int64_t>(INT_MIN, int64_t(c.x0) + i));
      line(x, c.top[i], x, c.bottom[i]);
    }
    EXPECT_EQ(batch.empty(), !c.shows);
    EXPECT_EQ(batch, drawn());
  }
}

TEST_F(PcGraphics, UserLinePatternSetsOnlyItsBits) {
  setcolor(2);
  setlinestyle(USERBIT_LINE, 0xF0F0, 1);
  line(0, 0, 15, 0);
  std::set<Pixel> dashes = box(0, 0, 3, 0);
  dashes.merge(box(8, 0, 11, 0));
  EXPECT_EQ(drawn(), dashes);
  pc.fb().reset();
  setlinestyle(USERBIT_LINE, 0xFFFF, 1);
  rectangle(0, 0, 3, 3);
  EXPECT_EQ(drawn().size(), 12u);
}

TEST_F(PcGraphics, PaletteChangeRecoloursWithoutTouchingPixels) {
  setcolor(6);
  line(0, 0, 10, 0);
  const std::vector<uint8_t> before(fb().indexes(), fb().indexes() + 640 * 480);
  EXPECT_EQ(fb().rgb_at(5, 0), 0xAA5500u);   // brown
  const uint64_t generation = fb().generation();

  setpalette(6, 63);
  EXPECT_EQ(std::vector<uint8_t>(fb().indexes(), fb().indexes() + 640 * 480), before);
  EXPECT_EQ(fb().rgb_at(5, 0), 0xFFFFFFu);
  EXPECT_GT(fb().generation(), generation);

  std::vector<uint8_t> rgb(640 * 480 * 3);
  fb().to_rgb(rgb.data());
  EXPECT_EQ(rgb[5 * 3], 0xFF);
  EXPECT_EQ(rgb[(640 * 1 + 5) * 3 + 2], 0x00);   // a background pixel below

  setbkcolor(1);
  EXPECT_EQ(fb().rgb_at(100, 100), 0x0000AAu);
  setbkcolor(0);
  EXPECT_EQ(fb().rgb_at(100, 100), 0x000000u);
}

TEST(PcFramebuffer, EgaValuesMapToTwoThirdAndOneThirdIntensities) {
  const std::vector<std::pair<uint8_t, uint32_t>> cases = {
      {0, 0x000000}, {1, 0x0000AA}, {2, 0x00AA00}, {4, 0xAA0000},  {7, 0xAAAAAA},
      {20, 0xAA5500}, {56, 0x555555}, {57, 0x5555FF}, {62, 0xFFFF55}, {63, 0xFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::Framebuffer::ega_to_rgb(c.first), c.second) << int(c.first);
}

TEST_F(PcGraphics, PaletteIsReadAndWrittenWholeWithMinusOneLeftAlone) {
  palettetype p{};
  getpalette(&p);
  EXPECT_EQ(p.size, 16);
  const int defaults[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.colors[i], defaults[i]) << i;

  palettetype q{};
  q.size = 16;
  for (int i = 0; i < 16; ++i) q.colors[i] = static_cast<signed char>(i % 2 ? -1 : 63 - i);
  setallpalette(&q);
  getpalette(&p);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.colors[i], i % 2 ? defaults[i] : 63 - i) << i;
}

TEST_F(PcGraphics, TextDrawsOnlyTheGlyphsSetBitsInEightPixelCells) {
  setfillstyle(SOLID_FILL, 2);
  bar(0, 0, 200, 100);
  setcolor(14);
  moveto(100, 50);
  outtext("\rA");   // a control character is a glyph in its own cell
  const uint8_t* glyph = pc::kFont8x8['A'];
  int set_bits = 0;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool on = (pc::kFont8x8['\r'][row] >> (7 - col)) & 1;
      set_bits += on;
      EXPECT_EQ(fb().index_at(100 + col, 50 + row), on ? 14 : 2) << col << "," << row;
    }
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool on = (glyph[row] >> (7 - col)) & 1;
      set_bits += on;
      EXPECT_EQ(fb().index_at(108 + col, 50 + row), on ? 14 : 2) << col << "," << row;
    }
  EXPECT_GT(set_bits, 10);
  int yellow = 0;
  for (const Pixel& p : box(0, 0, 200, 100)) yellow += fb().index_at(p.first, p.second) == 14;
  EXPECT_EQ(yellow, set_bits);

  // A cell cut by the right edge keeps its visible columns.
  pc.fb().reset();
  setcolor(14);
  outtextxy(636, 0, "A");
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(fb().index_at(636 + col, row), ((glyph[row] >> (7 - col)) & 1) ? 14 : 0);
}

// The PC's own character set: every code but 0 and the blanks has a glyph, control codes
// included, and the glyphs that are built from each other on the PC are so here too.
TEST(PcFont, EveryCodeDrawsThePcCharacterSet) {
  auto rows = [](int c) { return std::vector<uint8_t>(pc::kFont8x8[c], pc::kFont8x8[c] + 8); };
  auto blank = [&](int c) { return rows(c) == std::vector<uint8_t>(8, 0); };
  // The blanks: NUL, the space, the no-break space, and three the font lacks (peseta,
  // infinity, identical to).
  const std::vector<int> blanks = {0x00, 0x20, 0xFF, 0x9E, 0xEC, 0xF0};
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(blank(c), std::count(blanks.begin(), blanks.end(), c) == 1) << std::hex << c;

  auto inverse = [&](int c) {
    std::vector<uint8_t> v = rows(c);
    for (uint8_t& b : v) b = static_cast<uint8_t>(~b);
    return v;
  };
  EXPECT_EQ(rows(0x08), inverse(0x07));   // inverse bullet
  EXPECT_EQ(rows(0x0A), inverse(0x09));   // LF: inverse ring
  EXPECT_NE(rows(0x0D), rows(0x0E));      // CR: a note, LF CR's neighbour a double note
  EXPECT_EQ(rows(0xDB), std::vector<uint8_t>(8, 0xFF));   // full block
  EXPECT_EQ(rows(0xDC), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(rows(0xDF), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(rows(0xDD), std::vector<uint8_t>(8, 0xF0));   // left half
  EXPECT_EQ(rows(0xDE), std::vector<uint8_t>(8, 0x0F));   // right half
  EXPECT_NE(rows('O'), rows('0'));
  EXPECT_NE(rows(0x82), rows('e'));       // e acute, not the bare letter
}

class TestScreen : public pc::ScreenHost {
 public:
  explicit TestScreen(bool opens) : opens_(opens) {}
  bool open(std::string* why) override {
    ++opened;
    if (!opens_) *why = "No available video device";
    return opens_;
  }
  void close() override { ++closed; }
  int opened = 0, closed = 0;

 private:
  bool opens_;
};

TEST_F(PcGraphics, InitgraphReportsAScreenThatCannotOpenWithItsReason) {
  TestScreen screen(false);
  pc.machine().set_screen_host(&screen);
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  const int result = graphresult();
  EXPECT_EQ(result, grNotDetected);
  EXPECT_STREQ(grapherrormsg(result), "No available video device");
  EXPECT_EQ(screen.opened, 1);
}

TEST_F(PcGraphics, InitgraphOpensTheScreenAndStartsClean) {
  TestScreen screen(true);
  pc.machine().set_screen_host(&screen);
  setfillstyle(SOLID_FILL, 3);
  bar(0, 0, 9, 9);
  setpalette(3, 0);
  setcolor(2);
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(fb().palette_entry(3), 3);
  EXPECT_EQ(getcolor(), 15);
  closegraph();
  EXPECT_EQ(screen.closed, 1);
}

}  // namespace
