// The readout panel and the magnify readout as drawn: texts in their cells and colours, the
// rectangles each readout erases, and when each is drawn at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "support/expected_screen.h"
#include "support/virtual_pc.h"

namespace {

using testing_display::ExpectedScreen;
using testing_display::fill_screen;
using testing_display::Rect;
using testing_display::use_layout;

// Painted over the whole screen before the code under test draws, and also the start colour of
// each ExpectedScreen. A pixel left alone stays 9 while an erased one becomes BackColor, so a
// missing erase and an erase that reaches too far both show up in the diff.
constexpr uint8_t kScreen = 9;   // neither a readout colour nor the background

// Takes the array by reference so that sizeof gives 10, not the size of a pointer. snprintf cuts
// longer text to nine characters and a terminator; "-2.50E-6\r" below fills that exactly.
void set_text(char (&dst)[10], const char* s) { snprintf(dst, sizeof dst, "%s", s); }

class Readouts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that never call use_layout depend on this layout 0, among them the ones with literal
    // coordinates such as 267.
    use_layout(0);
    fill_screen(kScreen);
  }
  // The panel's columns and a margin of four pixels on either side.
  Rect panel() const { return {Ttl0Xd - 5, 0, Ttl0Xd + 125, 290}; }
  const pc::Framebuffer& fb() { return pc.fb(); }
  testing_pc::VirtualPc pc;
};

TEST_F(Readouts, TitleBarAndHeadingsInEachLayout) {
  for (uint16_t layout : {0, 1, 2})
    for (uint16_t table : {0, 1}) {
      use_layout(layout);
      DispSwChDat = table;
      // Repainted for each combination, so headings drawn with the table on cannot linger into a
      // case that expects none.
      fill_screen(kScreen);
      disp_ttl_condition();
      const int x = Ttl0Xd;
      ExpectedScreen want(kScreen);
      // The bar starts one pixel left of the text column, and the title is cut into it in the
      // background colour. It is expected with the table on or off; only the four headings depend
      // on DispSwChDat.
      want.fill({x - 1, 8, x + 120, 23}, TtlColor);
      want.text(x, 8, "--- TDS2024 ---", BackColor);
      if (table) {
        want.text(x, 136, "Probe", TtlColor);
        want.text(x, 167, "Coupling", TtlColor);
        want.text(x, 198, "BW Limit", TtlColor);
        want.text(x, 229, "Invert", TtlColor);
      }
      EXPECT_EQ(want.diff(fb(), panel()), "") << "layout " << layout << " table " << table;
    }
}

TEST_F(Readouts, VersionLineStandsInTheTimeDivisionRow) {
  use_layout(1);
  disp_program_ver();
  // No erased rectangle is expected around the version text, just its glyph pixels on the
  // untouched screen.
  ExpectedScreen want(kScreen);
  want.text(517, 24, " v2.00  Vomo.", TtlColor);
  EXPECT_EQ(want.diff(fb(), panel()), "");
  // The first time-per-division readout takes the row over.
  set_text(TimeScale, "0.0E0");
  disp_time_div();
  // The same expected screen is carried on, with the version text still in it. The rectangle has
  // to cover that text completely, since any pixel left over from it would fail the second diff.
  want.fill({517, 24, 637, 39}, BackColor);
  want.text(517, 24, "TimeDiv", TtlColor);
  want.text(517 + 56, 24, "    0.0S", ValColor);
  EXPECT_EQ(want.diff(fb(), panel()), "");
}

TEST_F(Readouts, ChannelLineAndSettingsCellsWithTheirErasedRectangles) {
  // vscale counts steps of 10 uV per division: 999 gives 9.99mV and 100000 gives 1.00V, while 0
  // stands for no reading. probe is the factor itself, with 1000 shortened to 1K. coupling, bw and
  // inv are label codes, where 3 for coupling and 2 for the other two already lie past the last
  // label.
  struct Case {
    uint16_t layout, ch;
    uint32_t vscale;
    uint16_t probe, coupling, bw, inv;
    const char* volts;
    const char* cells[4];
  } cases[] = {
      {0, 0, 999, 1, 0, 0, 0, "CH1 9.99mV", {"  1", " DC", "OFF", "OFF"}},
      {0, 1, 100000, 10, 1, 1, 1, "CH2  1.00V", {" 10", " AC", " ON", " ON"}},
      {1, 2, 10000000, 100, 2, 0, 1, "CH3   100V", {"100", "GND", "OFF", " ON"}},
      {2, 3, 1000, 1000, 0, 1, 0, "CH4 10.0mV", {" 1K", " DC", " ON", "OFF"}},
      // Not read since switched on: dashes everywhere.
      {0, 2, 0, 0, 3, 2, 2, "CH3   -- V", {" - ", " - ", " - ", " - "}},
      // A probe factor the table does not know.
      {0, 0, 200, 5, 0, 0, 0, "CH1 2.00mV", {" - ", " DC", "OFF", "OFF"}},
  };
  for (const Case& c : cases) {
    use_layout(c.layout);
    DispSwChDat = 1;
    VScale[c.ch] = c.vscale;
    Probe[c.ch] = c.probe;
    Coupling[c.ch] = c.coupling;
    Bandwidth[c.ch] = c.bw;
    Invert[c.ch] = c.inv;
    fill_screen(kScreen);
    disp_ch_condition(c.ch);

    const int x = Ttl0Xd, y = TtlYd[c.ch], cx = TtlXd[c.ch];
    ExpectedScreen want(kScreen);
    want.fill({x, y, x + 120, y + 15}, BackColor);
    want.text(x, y, c.volts, ChColor[c.ch]);
    want.text(x + 80, y, " /div", TtlColor);
    const int rows[4] = {151, 182, 213, 244};
    for (int k = 0; k < 4; ++k) {
      // Rectangles include both end coordinates, so this one is 25 pixels wide: three 8-pixel
      // characters and one column more.
      want.fill({cx, rows[k], cx + 24, rows[k] + 15}, BackColor);
      want.text(cx, rows[k], c.cells[k], ChColor[c.ch]);
    }
    EXPECT_EQ(want.diff(fb(), panel()), "") << c.volts;
  }
}

TEST_F(Readouts, WithTheTableOffOnlyTheVoltsLineIsDrawnAndTheCellsStayBlank) {
  DispSwChDat = 0;
  VScale[1] = 50000;
  disp_ch_condition(1);
  const int x = Ttl0Xd, cx = TtlXd[1];
  ExpectedScreen want(kScreen);
  want.fill({x, 72, x + 120, 87}, BackColor);
  want.text(x, 72, "CH2  500mV", ChColor[1]);
  want.text(x + 80, 72, " /div", TtlColor);
  // The cells are erased even though nothing is written in them, so values from a time when the
  // table was on do not stay behind.
  for (int y : {151, 182, 213, 244}) want.fill({cx, y, cx + 24, y + 15}, BackColor);
  EXPECT_EQ(want.diff(fb(), panel()), "");
}

TEST_F(Readouts, CodesBeyondTheLabelTablesShowThePlaceholder) {
  Coupling[0] = 40;
  Bandwidth[0] = 3;
  // The largest 16-bit value, so a label lookup without a range check would read far outside its
  // table.
  Invert[0] = 65535;
  DispSwChDat = 1;
  disp_ch_condition(0);
  for (int y : {182, 213, 244}) {
    // Each cell is compared alone with a narrow margin. The probe cell and the volts line are left
    // out because this test sets neither Probe nor VScale.
    ExpectedScreen cell(kScreen);
    cell.fill({TtlXd[0], y, TtlXd[0] + 24, y + 15}, BackColor);
    cell.text(TtlXd[0], y, " - ", ChColor[0]);
    EXPECT_EQ(cell.diff(fb(), {TtlXd[0] - 2, y - 1, TtlXd[0] + 26, y + 17}), "") << y;
  }
}

TEST_F(Readouts, ChannelPanelDrawsShownChannelsOnlyAndErasesAsAWhole) {
  DispSwChDat = 1;
  // DispWave[0] is not set here; the test counts on it not being 1, as CH1 is expected to be
  // hidden.
  DispWave[1] = 1;
  DispWave[3] = 1;
  DispWave[2] = 2;   // only exactly 1 counts
  disp_ch_dat();
  for (int ch = 0; ch < 4; ++ch) {
    // The erased rectangles share their edge rows, so look inside them only.
    const bool shown = ch == 1 || ch == 3;
    const Rect line{Ttl0Xd, TtlYd[ch] + 1, Ttl0Xd + 120, TtlYd[ch] + 15};
    // A hidden channel's line must keep the fill colour, which means disp_ch_dat does not even
    // erase it.
    EXPECT_EQ(testing_display::all_colour(fb(), line, kScreen), !shown) << "CH" << ch + 1;
  }
  clr_all_ch_dat();
  EXPECT_TRUE(testing_display::all_colour(fb(), {Ttl0Xd, 136, Ttl0Xd + 120, 259}, BackColor));
  // The first pixels outside the rectangle below, to the left and to the right, which pin its
  // edges at row 259 and columns Ttl0Xd and Ttl0Xd + 120.
  EXPECT_EQ(testing_display::pixel(fb(), Ttl0Xd, 260), kScreen);
  EXPECT_EQ(testing_display::pixel(fb(), Ttl0Xd - 1, 200), kScreen);
  EXPECT_EQ(testing_display::pixel(fb(), Ttl0Xd + 121, 200), kScreen);
  EXPECT_FALSE(testing_display::all_colour(fb(), {Ttl0Xd, 72, Ttl0Xd + 120, 88}, BackColor))
      << "the volts lines stay";
}

TEST_F(Readouts, TimePerDivisionLabelAndValue) {
  // The value is right-aligned in eight cells with a unit prefix: 1.0E-7 becomes 100nS. 1.0E-10
  // lies below the nano range and appears as the raw text, and an empty scale leaves the label
  // alone.
  struct Case {
    uint16_t layout;
    const char* scale;
    const char* value;
  } cases[] = {
      {0, "2.5E-3", "   2.5mS"}, {1, "1.0E-7", "   100nS"}, {2, "5.0E-9", "   5.0nS"},
      {0, "5.0E1", "     50S"},  {0, "0.0E0", "    0.0S"}, {0, "1.0E-10", "1.0E-10"},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    use_layout(c.layout);
    set_text(TimeScale, c.scale);
    fill_screen(kScreen);
    disp_time_div();
    ExpectedScreen want(kScreen);
    want.fill({Ttl0Xd, 24, Ttl0Xd + 120, 39}, BackColor);
    want.text(Ttl0Xd, 24, "TimeDiv", TtlColor);
    want.text(Ttl0Xd + 56, 24, c.value, ValColor);
    EXPECT_EQ(want.diff(fb(), panel()), "") << c.scale;
  }
}

TEST_F(Readouts, TriggerPositionShownWhenSwitchedOnOrWhenThePointIsAtTheRecordEnd) {
  // Either condition is enough. 2499 is the last sample of the record and stays hidden with the
  // switch off, while 2500 is the first point past it and is shown.
  struct Case {
    uint16_t sw, point;
    bool shown;
  } cases[] = {
      {0, 1250, false}, {0, 2499, false}, {0, 2500, true}, {0, 9999, true},
      {1, 1250, true},  {1, 0, true},
  };
  set_text(MainPosi, "-2.50E-6\r");
  for (const Case& c : cases) {
    DispSwMainPosi = c.sw;
    TrigPoint = c.point;
    fill_screen(kScreen);
    disp_triger_time();
    ExpectedScreen want(kScreen);
    // The row is erased in the hidden cases too, so an earlier position disappears.
    want.fill({Ttl0Xd, 40, Ttl0Xd + 120, 55}, BackColor);
    if (c.shown) {
      want.text(Ttl0Xd, 40, "TrigPos", TtlColor);
      want.text(Ttl0Xd + 56, 40, " -2.50uS", ValColor);
    }
    EXPECT_EQ(want.diff(fb(), panel()), "") << "switch " << c.sw << " point " << c.point;
  }
}

TEST_F(Readouts, TriggerSourceInItsColourAndTheLevelOnlyForChannelsAndExternalInputs) {
  // Sources 6 and 7 get a valid level text on purpose: its absence from the screen must come from
  // the source, not from an empty string.
  struct Case {
    uint16_t trig_ch;
    const char* source;
    const char* level;
    const char* value;   // nullptr: no level
  } cases[] = {
      {0, " CH1", "1.20E0\r", "  1.20V"}, {3, " CH4", "-3.2E-2\r", "-32.0mV"},
      {4, " EXT", "1.0E-4\r", "  100uV"}, {5, " EX5", "0.0E0", "     0V"},
      {6, " AC ", "1.0E0\r", nullptr},     {7, "  - ", "1.0E0\r", nullptr},
      {1, " CH2", "5.0E-12\r", "50E-12\r"},
  };
  for (const Case& c : cases) {
    DispSwTrig = 1;
    TrigCH = c.trig_ch;
    set_text(TrigLevel, c.level);
    fill_screen(kScreen);
    disp_trig_level();
    ExpectedScreen want(kScreen);
    want.fill({Ttl0Xd, 120, Ttl0Xd + 120, 135}, BackColor);
    want.text(Ttl0Xd, 120, "Trig", TtlColor);
    want.text(Ttl0Xd + 32, 120, c.source, TrigColor[c.trig_ch]);
    if (c.value) want.text(Ttl0Xd + 64, 120, c.value, ValColor);
    EXPECT_EQ(want.diff(fb(), panel()), "") << "TrigCH " << c.trig_ch;
  }
}

TEST_F(Readouts, TriggerReadoutSwitchedOffIsOnlyErased) {
  DispSwTrig = 0;
  // A source that would normally show its level, so only the switch can account for the blank row.
  TrigCH = 0;
  disp_trig_level();
  ExpectedScreen want(kScreen);
  want.fill({Ttl0Xd, 120, Ttl0Xd + 120, 135}, BackColor);
  EXPECT_EQ(want.diff(fb(), panel()), "");
}

TEST_F(Readouts, MagnifyReadoutUnderTheGraticule) {
  // The value is the time per division divided by the magnification: 2.5 mS gives 1000uS at x2.5,
  // 500uS at x5 and 250uS at x10.
  struct Case {
    uint16_t mode;
    const char* scale;
    const char* label;
    const char* value;
  } cases[] = {
      {0, "2.5E-3", "x1  ", " 2.5mS"}, {1, "2.5E-3", "x2.5", "1000uS"},
      {2, "2.5E-3", "x5  ", " 500uS"}, {3, "2.5E-3", "x10 ", " 250uS"},
      {1, "5.0E-9", "x2.5", "5.0E-9"},
  };
  use_layout(1);
  for (const Case& c : cases) {
    MagMode = c.mode;
    set_text(TimeScale, c.scale);
    fill_screen(kScreen);
    disp_mag_time_div();
    ExpectedScreen want(kScreen);
    want.fill({280, 268, 630, 284}, BackColor);
    want.text(280, 268, "Magnify: ", TtlColor);
    want.text(280 + 72, 268, c.label, ValColor);
    want.text(400, 268, "TimeDiv ", TtlColor);
    want.text(400 + 64, 268, c.value, ValColor);
    // The compared area reaches past the erased rectangle on every side, so stray pixels around it
    // are caught.
    EXPECT_EQ(want.diff(fb(), {270, 260, 639, 292}), "") << c.label;
  }
}

TEST_F(Readouts, EachEraseRectangleAndNothingMore) {
  // The coordinates are literals for layout 0 and not built from Ttl0Xd, so a shifted panel origin
  // fails here as well.
  struct Case {
    const char* name;
    void (*clr)();
    Rect r;
  } cases[] = {
      {"clr_time_div", clr_time_div, {267, 24, 387, 39}},
      {"clr_triger_pos", clr_triger_pos, {267, 40, 387, 55}},
      {"clr_trig_level", clr_trig_level, {267, 120, 387, 135}},
      {"clr_mag_time_div", clr_mag_time_div, {280, 268, 630, 284}},
      {"clr_all_ch_dat", clr_all_ch_dat, {267, 136, 387, 259}},
  };
  for (const Case& c : cases) {
    fill_screen(kScreen);
    c.clr();
    ExpectedScreen want(kScreen);
    want.fill(c.r, BackColor);
    // The whole 640 x 480 screen is compared, which is what proves that nothing else was erased.
    EXPECT_EQ(want.diff(fb(), {0, 0, 639, 479}), "") << c.name;
  }
  fill_screen(kScreen);
  // Index 2 is CH3: its volts line in row 88 and its four settings cells from column 331, with the
  // other channels' cells untouched.
  clr_ch_condition(2);
  ExpectedScreen want(kScreen);
  want.fill({267, 88, 387, 103}, BackColor);
  for (int y : {151, 182, 213, 244}) want.fill({331, y, 355, y + 15}, BackColor);
  EXPECT_EQ(want.diff(fb(), {0, 0, 639, 479}), "") << "clr_ch_condition";
}

}  // namespace
