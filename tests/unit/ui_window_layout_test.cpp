// The window's layout over a table of window sizes and sizing rules.
#include <gtest/gtest.h>

#include <vector>

#include "ui/window_layout.h"

namespace {

using ui::Rect;
using ui::Sizing;

constexpr int kStrip = 84;

TEST(WindowLayout, WholeFactorsWhereTheyFitElsePictureAndStripFillItTogether) {
  struct Case {
    int w, h;
    Sizing sizing;
    int factor;
    Rect picture, strip;
    bool whole;
  };
  const std::vector<Case> cases = {
      // The smallest window: everything at 1.
      {640, 564, Sizing::kWhole, 0, {0, 0, 640, 480}, {0, 480, 640, 84}, true},
      // 1920 x 1080: 2 does not fit with the strip; picture and strip are scaled together
      // (the strip's text grows with the picture) to fill the height.
      {1920, 1080, Sizing::kWhole, 0, {347, 1, 1225, 918}, {347, 919, 1225, 160}, false},
      // 2560 x 1440: a whole 2, centred.
      {2560, 1440, Sizing::kWhole, 0, {640, 156, 1280, 960}, {640, 1116, 1280, 168}, true},
      // A window wide but low: the height rules.
      {1600, 700, Sizing::kWhole, 0, {403, 0, 794, 595}, {403, 595, 794, 104}, false},
      // A fixed factor stays, centred in a larger window.
      {1920, 1080, Sizing::kFixed, 1, {640, 258, 640, 480}, {640, 738, 640, 84}, true},
      // Filling: at 2560 x 1440 both at one scale, as large as the height takes.
      {2560, 1440, Sizing::kFill, 0, {463, 0, 1634, 1225}, {463, 1225, 1634, 214}, false},
      // No strip (a plain window).
      {1280, 960, Sizing::kWhole, 0, {0, 0, 1280, 960}, {}, true},
  };
  for (const Case& c : cases) {
    const int strip = c.strip.h == 0 ? 0 : kStrip;
    const ui::WindowLayout l = ui::layout_window(c.w, c.h, strip, c.sizing, c.factor);
    EXPECT_EQ(l.picture, c.picture) << c.w << "x" << c.h << ": " << l.picture.x << ","
                                    << l.picture.y << " " << l.picture.w << "x" << l.picture.h;
    EXPECT_EQ(l.strip, c.strip) << c.w << "x" << c.h << ": " << l.strip.x << "," << l.strip.y
                                << " " << l.strip.w << "x" << l.strip.h;
    EXPECT_EQ(l.whole, c.whole) << c.w << "x" << c.h;
    // Nothing leaves the window, and the picture keeps its aspect to the pixel.
    EXPECT_LE(l.picture.x + l.picture.w, c.w);
    EXPECT_LE(l.strip.y + l.strip.h, c.h);
    EXPECT_LE(std::abs(l.picture.w * 3 - l.picture.h * 4), 4);
  }
}

TEST(WindowLayout, TheWindowOpensAtTheLargestSizeTheUsableAreaTakes) {
  int w = 0, h = 0;
  ui::opening_size(1920, 1080, kStrip, Sizing::kWhole, 0, &w, &h);
  EXPECT_EQ(w, 1225);
  EXPECT_EQ(h, 1078);
  ui::opening_size(1920, 1040, kStrip, Sizing::kWhole, 0, &w, &h);   // a title bar of 40
  EXPECT_EQ(w, 1180);
  EXPECT_EQ(h, 1039);
  ui::opening_size(3840, 2160, kStrip, Sizing::kWhole, 0, &w, &h);
  EXPECT_EQ(w, 640 * 3);
  EXPECT_EQ(h, 564 * 3);
  ui::opening_size(1920, 1080, kStrip, Sizing::kFixed, 1, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 564);
}

}  // namespace
