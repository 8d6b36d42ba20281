// The readouts and markers on a whole screen drawn by the redraw sequences, with four
// synthetic channels and realistic settings: every readout read back as text in its place
// and colour in each layout, the magnify view and both colour schemes. When TDS_SHOTS_DIR
// names a directory the screens are also written there for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "state/viewer_state.h"
#include "display/display.h"
#include "pc/font8x8.h"
#include "support/display_fixtures.h"
#include "support/screen_text.h"
#include "support/virtual_pc.h"

namespace {

using testing_screen::read_text;
using testing_screen::text_colour;

void set_text(char (&dst)[10], const char* s) { snprintf(dst, sizeof dst, "%s", s); }

class ReadoutScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    init_scale();
    set_color(1);
    clear_screen();
    testing_display::load_four_channels();
    const uint32_t scales[4] = {100000, 50000, 2000, 200};
    const uint16_t probes[4] = {10, 1, 100, 1000};
    for (int ch = 0; ch < 4; ++ch) {
      VScale[ch] = scales[ch];
      Probe[ch] = probes[ch];
      Coupling[ch] = static_cast<uint16_t>(ch % 3);
      Bandwidth[ch] = static_cast<uint16_t>(ch % 2);
      Invert[ch] = ch == 3;
    }
    set_text(TimeScale, "5.0E-4");
    set_text(MainPosi, "-2.50E-4\r");
    TrigPoint = 1375;
    set_text(TrigLevel, "2.0E-1\r");
    TrigCH = 0;
    DispSwMainPosi = 1;
  }

  void show(uint16_t layout, uint16_t mag) {
    MagType = mag;
    DispType = layout;
    set_DispType(layout);
    clear_screen();
    re_disp_screen();
  }

  // The 15 cells of a panel row read back, and the colour of one of its cells.
  std::string row(int y) { return read_text(img(), Ttl0Xd, y, 15); }
  uint32_t colour_at(int cell, int y) { return text_colour(img(), Ttl0Xd + 8 * cell, y); }
  testing_screen::Image img() { return testing_screen::from_framebuffer(pc.fb()); }
  static uint32_t rgb(uint8_t index) { return testing_screen::scheme1_rgb(index); }

  // "" when the cells from (x, y) show `text` in palette index `colour`: in every glyph row
  // from `from_row` on, exactly the font's pixels have that colour.
  std::string cells(int x, int y, const char* text, uint8_t colour, int from_row = 0) {
    for (int i = 0; text[i]; ++i)
      for (int r = from_row; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
          const bool set = pc::kFont8x8[static_cast<unsigned char>(text[i])][r] & (0x80 >> c);
          const int px = x + 8 * i + c, py = y + r;
          if ((testing_display::pixel(pc.fb(), px, py) == colour) != set)
            return std::string("'") + text + "' cell " + std::to_string(i) + " differs at (" +
                   std::to_string(px) + ", " + std::to_string(py) + ")";
        }
    return "";
  }

  void expect_panel(const std::string& where) {
    SCOPED_TRACE(where);
    const int x = Ttl0Xd;
    // Read back as a person would: rows that nothing drawn later overlaps. (The reader takes
    // a cell's most common colour for its background, so glyphs as full as N and M are
    // checked cell by cell below instead.)
    EXPECT_EQ(row(8), "--- TDS2024 ---");
    EXPECT_EQ(row(24), "TimeDiv   500uS");
    EXPECT_EQ(row(40), "TrigPos  -250uS");
    EXPECT_EQ(row(56), "CH1  1.00V /div");
    EXPECT_EQ(row(120), "Trig CH1  200mV");
    // Cell by cell in their colours, whole: no erase of a neighbouring row bites them, also
    // for CH2 to CH4 (drawn from CH4 up) and the headings under the value cells.
    EXPECT_EQ(cells(x, 24, "TimeDiv", TtlColor), "");
    EXPECT_EQ(cells(x + 56, 24, "   500uS", ValColor), "");
    EXPECT_EQ(cells(x + 56, 40, "  -250uS", ValColor), "");
    EXPECT_EQ(cells(x, 72, "CH2  500mV", ChColor[1]), "");
    EXPECT_EQ(cells(x, 88, "CH3 20.0mV", ChColor[2]), "");
    EXPECT_EQ(cells(x, 104, "CH4 2.00mV", ChColor[3]), "");
    for (int y : {56, 72, 88, 104}) EXPECT_EQ(cells(x + 80, y, " /div", TtlColor), "");
    EXPECT_EQ(cells(x, 120, "Trig", TtlColor), "");
    EXPECT_EQ(cells(x + 32, 120, " CH1", TrigColor[0]), "");
    EXPECT_EQ(cells(x + 64, 120, "  200mV", ValColor), "");
    EXPECT_EQ(cells(x, 136, "Probe", TtlColor), "");
    EXPECT_EQ(cells(x, 167, "Coupling", TtlColor), "");
    EXPECT_EQ(cells(x, 198, "BW Limit", TtlColor), "");
    EXPECT_EQ(cells(x, 229, "Invert", TtlColor), "");
    const char* values[4][4] = {{" 10", " DC", "OFF", "OFF"},
                                {"  1", " AC", " ON", "OFF"},
                                {"100", "GND", "OFF", "OFF"},
                                {" 1K", " DC", " ON", " ON"}};
    for (int ch = 0; ch < 4; ++ch) {
      int k = 0;
      for (int y : {151, 182, 213, 244}) EXPECT_EQ(cells(TtlXd[ch], y, values[ch][k++], ChColor[ch]), "");
    }
    EXPECT_EQ(cells(x, 8, "--- TDS2024 ---", BackColor), "");
    EXPECT_EQ(text_colour(img(), Ttl0Xd, 8), rgb(BackColor)) << "title on its bar";
  }

  testing_pc::VirtualPc pc;
};

TEST_F(ReadoutScreen, EveryLayoutShowsEachReadoutInItsPlace) {
  for (uint16_t layout : {0, 1, 2}) {
    show(layout, 0);
    const std::string where = "layout " + std::to_string(layout);
    expect_panel(where);
    // Ground markers and channel numbers in the left margin; the trigger point over its
    // column; the trigger level marker on the right frame 5 levels above CH1's ground.
    for (int ch = 0; ch < 4; ++ch) {
      const int y = Sp[layout].yc + sBaseY - GndPosi[ch] * VerMag;
      EXPECT_EQ(testing_display::pixel(pc.fb(), 11, y), ChColor[ch]) << where;
      EXPECT_EQ(read_text(img(), ch == 3 ? 1 : 0, y - 8, 1), std::to_string(ch + 1)) << where;
    }
    EXPECT_EQ(testing_display::pixel(pc.fb(), sBaseX + 1375 / TimMag, 4), TrgColor) << where;
    EXPECT_EQ(TrigPosi, -70) << where;
    const int right = Sp[layout].xs + sBaseX;
    EXPECT_EQ(testing_display::pixel(pc.fb(), right - 6, Sp[layout].yc + sBaseY + 70 * VerMag),
              ChColor[0])
        << where;
    testing_display::write_shot(pc.fb(), "readouts_layout" + std::to_string(layout));
  }
}

TEST_F(ReadoutScreen, MagnifyViewAddsItsReadoutUnderTheGraticule) {
  MagMode = 1;
  MagTop = 1000;
  set_MagMode(1);
  show(1, 1);
  expect_panel("magnify");
  EXPECT_EQ(cells(280, 268, "Magnify: ", TtlColor), "");
  EXPECT_EQ(cells(280 + 72, 268, "x2.5", ValColor), "");
  EXPECT_EQ(read_text(img(), 400, 268, 14), "TimeDiv  200uS");
  EXPECT_EQ(cells(400 + 64, 268, " 200uS", ValColor), "");
  // The trigger point 1375 lies in the window 1000 to 2000, at column (375 x 2) / 4.
  EXPECT_EQ(testing_display::pixel(pc.fb(), sBaseX + 187, 4), TrgColor);
  testing_display::write_shot(pc.fb(), "readouts_magnify_x2.5");

  set_color(2);
  // The second scheme only reprograms the palette: every text is still there.
  EXPECT_EQ(row(120), "Trig CH1  200mV");
  EXPECT_NE(text_colour(img(), Ttl0Xd + 8 * 12, 24), text_colour(img(), Ttl0Xd, 24));
  testing_display::write_shot(pc.fb(), "readouts_magnify_x2.5_scheme2");

  MagMode = 3;
  MagTop = 1300;
  set_MagMode(3);
  re_mag_disp();
  EXPECT_EQ(cells(280 + 72, 268, "x10 ", ValColor), "");
  EXPECT_EQ(read_text(img(), 400, 268, 14), "TimeDiv   50uS");
  testing_display::write_shot(pc.fb(), "readouts_magnify_x10_scheme2");
}

TEST_F(ReadoutScreen, PlaceholdersAndOutsidePositionsInBothSchemes) {
  // Channel 3 switched on but not read, the trigger beyond the record, level off the top.
  set_ch_disp(2);
  set_ch_disp(2);
  TrigPoint = 9999;
  DispSwMainPosi = 0;
  set_text(MainPosi, "-5.0E-3\r");
  set_text(TrigLevel, "9.0E0\r");
  TrigCH = 1;
  show(0, 0);
  EXPECT_EQ(row(40), "TrigPos -5.00mS");
  EXPECT_EQ(cells(Ttl0Xd, 88, "CH3   -- V", ChColor[2]), "");
  EXPECT_EQ(row(120), "Trig CH2  9.00V");
  EXPECT_EQ(read_text(img(), TtlXd[2], 151, 3), " - ");
  EXPECT_GE(TrigPosi, 127);
  // The left arrow in the top margin and the upward trigger-level marker at the top right.
  EXPECT_EQ(testing_display::pixel(pc.fb(), 12, 4), TrgColor);
  EXPECT_EQ(testing_display::pixel(pc.fb(), 259, 12), ChColor[1]);
  testing_display::write_shot(pc.fb(), "readouts_outside_scheme1");
  set_color(2);
  testing_display::write_shot(pc.fb(), "readouts_outside_scheme2");
}

}  // namespace
