// Ground, trigger-point and trigger-level markers: each shape pixel by pixel with nothing
// around it, where each lands for the positions at and beyond the window's edges, and the
// trigger level worked out from the instrument's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "support/expected_screen.h"
#include "support/virtual_pc.h"

namespace {

using testing_display::Art;
using testing_display::ExpectedScreen;
using testing_display::fill_screen;
using testing_display::Rect;
using testing_display::use_layout;

constexpr uint8_t kScreen = 9;   // a colour no marker uses, so every drawn pixel shows

// ---- the shapes, anchor at (0, 0) ----
const Art kGndNormal{-3, -2, {".#..", ".##.", "####", ".##.", ".#.."}};
// The two numbers are the offset of the art's top left cell from the anchor. Here -5, -5 with six
// columns and six rows puts the closing bar on the anchor row, ending in the anchor column. '#' is
// a drawn pixel, 'o' a halo pixel and '.' one that must stay untouched.
const Art kGndOverLo{-5, -5, {"...#..", "...#..", ".#####", "..###.", "...#..", "######"}};
const Art kGndOverHi{-5, 0, {"######", "...#..", "..###.", ".#####", "...#..", "...#.."}};
// The rows run from -6 to -1, so the tip ends just above the anchor row. Anchored on row 8, the
// marker fills rows 2 to 7 and touches no row of the plane.
const Art kTrigMark{-3, -6, {"...#...", "...#...", "#######", ".#####.", "..###..", "...#..."}};
// The widest row is the fourth, at offset -4. With the anchor at (12, 8) the tip is therefore at
// (12, 4).
const Art kTrigOutL{0, -7, {"...#..", "..##..", ".###..", "######", ".###..", "..##..", "...#.."}};
const Art kTrigOutR{-5, -7, {"..#...", "..##..", "..###.", "######", "..###.", "..##..", "..#..."}};
// The solid middle row lies on the anchor row and ends in the anchor column; the 'o' pixels around
// the arrow are drawn in PlaneColor.
const Art kTrigNormal{-6, -3, {"..o#o..", ".o##o..", "o###ooo", "#######", "o###ooo", ".o##o..",
                               "..o#o.."}};
const Art kTrigOverHi{-6, 0, {"..o#o..", ".o###o.", "o#####o", "#######", "ooo#ooo", "..o#o.."}};
const Art kTrigOverLo{-6, -5, {"..o#o..", "ooo#ooo", "#######", "o#####o", ".o###o.", "..o#o.."}};

// The art's area with a margin of three pixels, which must stay as it was.
Rect around(int x, int y, const Art& a) {
  // The width is taken from the first row, so all rows of an art must be equally long. Both
  // corners of the rectangle are inclusive: for kGndNormal at x 300 the art covers 297 to 300 and
  // the area 294 to 303.
  int w = static_cast<int>(std::strlen(a.rows[0]));
  int h = static_cast<int>(a.rows.size());
  return {x + a.left - 3, y + a.top - 3, x + a.left + w + 2, y + a.top + h + 2};
}

class Markers : public ::testing::Test {
 protected:
  void SetUp() override {
    use_layout(0);
    fill_screen(kScreen);
  }
  const pc::Framebuffer& fb() { return pc.fb(); }
  // As a member it is constructed before SetUp runs, so the layout and the fill already have a
  // screen to work on. Every test gets its own.
  testing_pc::VirtualPc pc;
};

TEST_F(Markers, EachShapeSetsExactlyItsPixels) {
  struct Case {
    const char* name;
    void (*draw)(int16_t, int16_t);
    const Art& art;
    bool halo;
  } cases[] = {
      {"gnd_normal", disp_gnd_normal, kGndNormal, false},
      {"gnd_over_lo", disp_gnd_over_lo, kGndOverLo, false},
      {"gnd_over_hi", disp_gnd_over_hi, kGndOverHi, false},
      {"trig_mark", disp_trig_mark, kTrigMark, false},
      {"trig_normal", disp_trig_normal, kTrigNormal, true},
      {"trig_over_hi", disp_trig_over_hi, kTrigOverHi, true},
      {"trig_over_lo", disp_trig_over_lo, kTrigOverLo, true},
  };
  for (const Case& c : cases) {
    fill_screen(kScreen);
    setcolor(13);
    c.draw(300, 200);
    // The trigger-point marker brings its own colour; the others draw in the current one.
    const uint8_t colour = c.draw == disp_trig_mark ? TrgColor : 13;
    ExpectedScreen want(kScreen);
    want.art(300, 200, c.art, colour, PlaneColor);
    EXPECT_EQ(want.diff(fb(), around(300, 200, c.art)), "") << c.name;
    // A shape with a halo changes the current colour and does not put it back, so a caller must
    // set the colour again before it draws anything else.
    if (c.halo) {
      EXPECT_EQ(getcolor(), PlaneColor) << c.name << ": the halo's colour stays";
    }
  }
}

TEST_F(Markers, OutwardTriggerArrowsSitAtTheirFixedAnchors) {
  for (uint16_t layout : {0, 1, 2}) {
    use_layout(layout);
    // The right anchor is the plane's last column: 12 + 250 = 262 in layout 0 and 12 + 500 = 512
    // in the other two.
    const int right = Sp[layout].xs + sBaseX;
    fill_screen(kScreen);
    // 3 is only there to be ignored: the arrows are expected in TrgColor whatever the current
    // colour is.
    setcolor(3);
    disp_trig_out_l();
    disp_trig_out_r();
    ExpectedScreen want(kScreen);
    want.art(12, 8, kTrigOutL, TrgColor);
    want.art(right, 8, kTrigOutR, TrgColor);
    EXPECT_EQ(want.diff(fb(), {0, 0, 639, 20}), "") << "layout " << layout;
  }
  // The screen still shows layout 2, the last one of the loop, which is why the right tip is
  // expected at 512.
  EXPECT_EQ(testing_display::pixel(fb(), 12, 4), TrgColor) << "left tip";
  EXPECT_EQ(testing_display::pixel(fb(), 512, 4), TrgColor) << "right tip";
}

TEST_F(Markers, GroundMarkerAndLabelFollowTheLevelWithOutwardVariantsBeyondIt) {
  // The anchor row is 133 - GndPosi in layouts 0 and 1, and 258 - 2 * GndPosi in layout 2. The
  // ordinary shape serves from 126 down to -127 in every layout; beyond that an outward shape sits
  // on the window's edge. The label starts 8 rows higher, but not above row 0: level 126 gives row
  // 7 and label 0.
  struct Case {
    uint16_t layout, ch;
    int16_t gnd;
    const Art& art;
    int y;        // anchor row of the shape
    int label_y;  // top of the channel number
  } cases[] = {
      {0, 0, 0, kGndNormal, 133, 125},      {0, 0, -75, kGndNormal, 208, 200},
      {0, 1, 126, kGndNormal, 7, 0},        {0, 2, 125, kGndNormal, 8, 0},
      {0, 0, 127, kGndOverHi, 8, 0},        {0, 0, 32767, kGndOverHi, 8, 0},
      {0, 0, -127, kGndNormal, 260, 252},   {0, 1, -128, kGndOverLo, 258, 250},
      {0, 3, -32768, kGndOverLo, 258, 250}, {1, 3, 75, kGndNormal, 58, 50},
      {2, 2, 25, kGndNormal, 208, 200},     {2, 0, 126, kGndNormal, 6, 0},
      {2, 0, -100, kGndNormal, 458, 450},   {2, 1, -128, kGndOverLo, 508, 500},
  };
  for (const Case& c : cases) {
    use_layout(c.layout);
    GndPosi[c.ch] = c.gnd;
    fill_screen(kScreen);
    disp_gnd(c.ch);
    ExpectedScreen want(kScreen);
    want.art(11, c.y, c.art, ChColor[c.ch]);
    const char label[2] = {static_cast<char>('1' + c.ch), 0};
    // The digit 4 starts one pixel further right than the others.
    want.text(c.ch == 3 ? 1 : 0, c.label_y, label, ChColor[c.ch]);
    // In layout 2 the lower edge, row 508, is below the 480 rows of the screen. That case
    // therefore expects untouched columns, so drawing down there must not wrap or spill.
    EXPECT_EQ(want.diff(fb(), {0, 0, 20, 479}), "")
        << "layout " << c.layout << " CH" << c.ch + 1 << " GndPosi " << c.gnd;
  }
}

TEST_F(Markers, MarginsAreErasedDownToElevenRowsUnderTheWindow) {
  for (uint16_t layout : {0, 1, 2}) {
    use_layout(layout);
    fill_screen(kScreen);
    clr_gnd_all();
    clr_trig_p();
    // In layout 0 this is 8 + 250 + 11 = 269, low enough for the lowest ordinary ground marker,
    // whose rows end at 262. In layout 2 the strip runs past the bottom of the screen.
    const int bottom = Sp[layout].ys + sBaseY + 11;
    // A trigger marker reaches three columns either side of its anchor, so one on the right edge
    // at 262 ends at 265. Two more columns are compared to show that the erasing stops there.
    const int right = Sp[layout].xs + sBaseX + 3;
    ExpectedScreen want(kScreen);
    want.fill({0, 0, 11, bottom}, BackColor);
    want.fill({0, 0, right, 7}, BackColor);
    EXPECT_EQ(want.diff(fb(), {0, 0, right + 2, 479}), "") << "layout " << layout;
  }
}

TEST_F(Markers, TriggerPointOfTheNormalViewSitsOverItsColumn) {
  // The column is 12 + TrigPoint / TimMag, rounded down: point 9 still lands on 12 and 2499 on 12
  // + 249 = 261. 2500 is the last point inside; anything larger gives the left arrow in this view.
  struct Case {
    uint16_t layout, point;
    bool outside;
    int x;
  } cases[] = {
      {0, 1250, false, 137}, {1, 1250, false, 262}, {2, 1250, false, 262},
      {0, 0, false, 12},     {0, 9, false, 12},     {0, 2499, false, 261},
      {0, 2500, false, 262}, {1, 2500, false, 512}, {0, 2501, true, 0},
      {0, 9999, true, 0},    {1, 9999, true, 0},    {0, 65535, true, 0},
  };
  for (const Case& c : cases) {
    use_layout(c.layout);
    TrigPoint = c.point;
    fill_screen(kScreen);
    disp_trig_p();
    ExpectedScreen want(kScreen);
    if (c.outside)
      want.art(12, 8, kTrigOutL, TrgColor);
    else
      want.art(c.x, 8, kTrigMark, TrgColor);
    EXPECT_EQ(want.diff(fb(), {0, 0, 639, 20}), "")
        << "layout " << c.layout << " TrigPoint " << c.point;
  }
}

TEST_F(Markers, TriggerPointOfTheMagnifyViewFollowsTheWindow) {
  use_layout(1);
  // The 500 columns are shared out over the window: 12 + (1100 - 1000) * 500 / 250 = 212. Both
  // ends count as inside. A point past 2500 gives the left arrow even though it is greater than
  // the window's end, so 9999 points left while 1251 points right.
  struct Case {
    uint16_t mode;
    int16_t top, end;
    uint16_t point;
    char kind;   // 'm' marker, 'l' left arrow, 'r' right arrow
    int x;
  } cases[] = {
      {3, 1000, 1250, 1100, 'm', 212}, {3, 1000, 1250, 900, 'l', 0},
      {3, 1000, 1250, 1300, 'r', 0},   {3, 1000, 1250, 1000, 'm', 12},
      {3, 1000, 1250, 1250, 'm', 512}, {3, 1000, 1250, 1251, 'r', 0},
      {3, 1000, 1250, 999, 'l', 0},    {3, 1000, 1250, 9999, 'l', 0},
      {0, 0, 2500, 1250, 'm', 262},    {0, 0, 2500, 2500, 'm', 512},
      {0, 0, 2500, 2501, 'l', 0},      {1, 400, 1400, 1399, 'm', 511},
      {2, 2000, 2500, 2250, 'm', 262},
  };
  for (const Case& c : cases) {
    MagMode = c.mode;
    // The window is set directly, without set_MagMode, so the marker has to work from MagTop and
    // MagEnd as they stand.
    MagTop = c.top;
    MagEnd = c.end;
    TrigPoint = c.point;
    fill_screen(kScreen);
    disp_trig_sub();
    ExpectedScreen want(kScreen);
    if (c.kind == 'm') want.art(c.x, 8, kTrigMark, TrgColor);
    if (c.kind == 'l') want.art(12, 8, kTrigOutL, TrgColor);
    if (c.kind == 'r') want.art(512, 8, kTrigOutR, TrgColor);
    EXPECT_EQ(want.diff(fb(), {0, 0, 639, 20}), "")
        << "window " << c.top << " to " << c.end << " TrigPoint " << c.point;
  }
}

class TriggerLevelMarker : public Markers {
 protected:
  // The base set-up comes first for the layout and the painted screen. The rest makes a trigger
  // that can be shown, and 77 is a mark: if it survives a call, no position was worked out.
  void SetUp() override {
    Markers::SetUp();
    DispSwTrig = 1;
    TrigCH = 0;
    DispWave[0] = 1;
    TrigPosi = 77;
  }
  void level(const char* text) { snprintf(TrigLevel, sizeof TrigLevel, "%s", text); }
};

TEST_F(TriggerLevelMarker, PointsAtTheTraceHeightOfTheLevel) {
  // A division is 25 levels and a VScale of 100000 is 1 V per division. So 1.20E-1 gives 0.12 * 25
  // = 3 levels, and with the ground at -75 the position is -72, on row 133 + 72 = 205. Fractions
  // are dropped: 1.26 V gives 31.5 and then 31. The shapes change at the same limits as for the
  // ground marker, 126 and -127.
  struct Case {
    uint16_t layout, ch;
    const char* level;
    uint32_t vscale;
    int16_t gnd;
    int16_t posi;    // TrigPosi worked out
    const Art& art;
    int y;
  } cases[] = {
      {0, 0, "1.20E-1\r", 100000, -75, -72, kTrigNormal, 205},
      {0, 0, "1.40E-1\r", 100000, 0, 3, kTrigNormal, 130},
      {1, 1, "-4.0E-2\r", 2000, 0, -50, kTrigNormal, 183},
      {0, 2, "0.0E0", 1000, 25, 25, kTrigNormal, 108},
      {2, 3, "0.0E0\r", 1000, 25, 25, kTrigNormal, 208},
      {2, 0, "1.0E-2", 1000, 0, 25, kTrigNormal, 208},
      {0, 0, "2.0E-1\r", 1000, 0, 500, kTrigOverHi, 9},
      {0, 0, "-2.0E-1\r", 1000, 0, -500, kTrigOverLo, 257},
      {2, 0, "-2.0E-1\r", 1000, 0, -500, kTrigOverLo, 507},
      {0, 0, "1.26E0", 100000, 0, 31, kTrigNormal, 102},
      {0, 0, "5.04E0", 100000, 0, 126, kTrigNormal, 7},
      {0, 0, "5.08E0", 100000, 0, 127, kTrigOverHi, 9},
      {0, 0, "-5.08E0", 100000, 0, -127, kTrigNormal, 260},
      {0, 0, "-5.12E0", 100000, 0, -128, kTrigOverLo, 257},
      {0, 0, "1.200E0", 100000, 0, 30, kTrigNormal, 103},   // cut to 1.20E0
      {0, 0, "9.9E99", 25, 100, 32767, kTrigOverHi, 9},     // saturates, no overflow
      {0, 0, "-9.9E99", 25, -100, -32768, kTrigOverLo, 257},
  };
  for (const Case& c : cases) {
    use_layout(c.layout);
    TrigCH = c.ch;
    DispWave[c.ch] = 1;
    VScale[c.ch] = c.vscale;
    GndPosi[c.ch] = c.gnd;
    level(c.level);
    fill_screen(kScreen);
    disp_trig_level_mk();
    EXPECT_EQ(TrigPosi, c.posi) << c.level;
    // The level marker stands at the right edge of the window, opposite the ground markers in the
    // left margin.
    const int x = Sp[c.layout].xs + sBaseX;
    ExpectedScreen want(kScreen);
    want.art(x, c.y, c.art, ChColor[c.ch], PlaneColor);
    EXPECT_EQ(want.diff(fb(), {0, 0, 639, 479}), "") << c.level << " layout " << c.layout;
  }
}

TEST_F(TriggerLevelMarker, NothingDrawnAndTrigPosiKeptWhenTheLevelCannotBePlaced) {
  // Each row spoils one condition and leaves the others good. A level under 1 mV is refused, yet
  // the table above places an exact zero. A scale of 24 is refused where 25 is still used.
  struct Case {
    const char* why;
    const char* level;
    uint32_t vscale;
    uint16_t trig_ch, shown, sw;
  } cases[] = {
      {"level under 1 mV", "2.0E-4\r", 100000, 0, 1, 1},
      {"level display off", "1.0E-1", 100000, 0, 1, 0},
      {"external source", "1.0E-1", 100000, 4, 1, 1},
      {"source not read", "1.0E-1", 100000, 7, 1, 1},
      {"channel not shown", "1.0E-1", 100000, 0, 0, 1},
      {"scale not read", "1.0E-1", 0, 0, 1, 1},
      {"scale under 25", "1.0E-1", 24, 0, 1, 1},
      {"empty", "", 100000, 0, 1, 1},
      {"lone minus", "-", 100000, 0, 1, 1},
      {"nine digits", "123456789", 100000, 0, 1, 1},
      {"exponent alone", "E99999", 100000, 0, 1, 1},
  };
  for (const Case& c : cases) {
    level(c.level);
    VScale[0] = c.vscale;
    TrigCH = c.trig_ch;
    DispWave[0] = c.shown;
    DispSwTrig = c.sw;
    // The mark is renewed for each case, so a position worked out in one cannot hide in the next.
    TrigPosi = 77;
    fill_screen(kScreen);
    disp_trig_level_mk();
    EXPECT_EQ(TrigPosi, 77) << c.why;
    EXPECT_TRUE(testing_display::all_colour(fb(), {0, 0, 639, 479}, kScreen)) << c.why;
  }
  // Numbers without the point or without the exponent are read as the numbers they show.
  const struct {
    const char* text;
    int16_t levels;
  } readable[] = {{"1E-1\r", 2}, {"1.0\r", 25}};
  // 0.1 V at 1 V per division is 2.5 levels, cut to 2, and 1.0 V is 25. The expectation is
  // relative to the ground level, which this test does not set.
  for (const auto& r : readable) {
    level(r.text);
    VScale[0] = 100000;
    TrigCH = 0;
    DispWave[0] = 1;
    DispSwTrig = 1;
    fill_screen(kScreen);
    disp_trig_level_mk();
    EXPECT_EQ(TrigPosi, GndPosi[0] + r.levels) << r.text;
    EXPECT_FALSE(testing_display::all_colour(fb(), {0, 0, 639, 479}, kScreen)) << r.text;
  }
}

TEST_F(TriggerLevelMarker, ReadsNoFurtherThanTheLevelTextWhenItHasNoEnd) {
  std::memset(TrigLevel, '7', sizeof TrigLevel);   // ten digits, no zero byte
  VScale[0] = 100000;
  disp_trig_level_mk();
  EXPECT_EQ(TrigPosi, 77);
  // Exactly ten characters are copied, so again no zero byte ends the field; here the carriage
  // return after the exponent ends the number. The result is 3 levels over a ground level of 0.
  std::memcpy(TrigLevel, "1.20E-1\r\r\r", sizeof TrigLevel);
  disp_trig_level_mk();
  EXPECT_EQ(TrigPosi, 3);
}

}  // namespace
