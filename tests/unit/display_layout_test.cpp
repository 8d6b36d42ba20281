// Layouts, colour schemes and view modes: the palettes, the initial state, the readout
// anchor, the magnify window's fitting, switching channels, and the redraw sequences.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "support/display_fixtures.h"
#include "support/virtual_pc.h"

namespace {

using testing_display::all_colour;
using testing_display::count_colour;
using testing_display::pixel;
using Palette = std::array<uint8_t, 16>;

// Copies the 16 palette entries, each a six-bit EGA colour number, so two moments can be compared
// as whole arrays after the screen has moved on.
Palette palette_of(const pc::Framebuffer& fb) {
  Palette p{};
  for (int i = 0; i < 16; ++i) p[i] = fb.palette_entry(i);
  return p;
}

// Indexed by colour number, with EGA values as contents: entry 1 holds 1 and shows as 0x0000AA,
// entry 15 holds 63 and shows as white. Entry 4 is 0 here, so it shows black just as entry 0 does.
const Palette kStandard = {0, 1, 2, 3, 0, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
// Against the standard palette, entries 1 and 4 both become 63 (white), entry 15 becomes 0 (black)
// and the two greys in entries 7 and 8 change places. Entry 12 stays at 60, so errors look alike
// in both schemes.
const Palette kScheme2 = {0, 63, 2, 3, 63, 5, 20, 56, 7, 57, 2, 3, 60, 5, 38, 0};

// The copy holds colour indexes and not RGB values. A palette change therefore leaves two copies
// equal, while a single redrawn pixel of another index makes them differ.
std::vector<uint8_t> pixels_of(const pc::Framebuffer& fb) {
  return std::vector<uint8_t>(fb.indexes(), fb.indexes() + 640 * 480);
}

// The start-up screen with four traces, messages and the magnify window: a bit of everything.
void draw_busy_screen() {
  init_scale();
  set_color(1);
  clear_screen();
  clr_msg_all();
  testing_display::load_four_channels();
  re_disp_screen();
  // The messages have to come after re_disp_screen, because a full redraw blanks the message
  // buffers and their strips.
  disp_msg0c(" Time out !", ErrColor);
  disp_msg1(" CURV?\r");
}

TEST(Palettes, EachSchemeEntryByEntry) {
  testing_pc::VirtualPc pc;
  struct {
    uint16_t cm;
    Palette want;
  } cases[] = {{0, kStandard}, {1, kStandard}, {2, kScheme2}, {3, kStandard}};
  for (const auto& c : cases) {
    // Entry 9 is 57 in both palettes, so without a foreign value in it a scheme that forgot to
    // write it would still pass.
    setpalette(4, 33);   // something no scheme leaves there
    setpalette(9, 33);
    set_color(c.cm);
    EXPECT_EQ(palette_of(pc.fb()), c.want) << "scheme " << c.cm;
    EXPECT_EQ(getcolor(), 7) << "scheme " << c.cm;
  }
  set_palette_std();
  EXPECT_EQ(palette_of(pc.fb()), kStandard);
}

TEST(Palettes, AnUnknownSchemeLeavesThePalette) {
  testing_pc::VirtualPc pc;
  // Starting from scheme 2 matters: if an unknown number fell back to the standard palette, a
  // start from scheme 1 could not show it.
  set_color(2);
  // 4 is the first number past the known schemes and 0xFFFF the largest, which would turn into -1
  // if the range check were signed.
  for (uint16_t cm : {4, 7, 0xFFFF}) {
    set_color(cm);
    EXPECT_EQ(palette_of(pc.fb()), kScheme2) << cm;
  }
}

TEST(Palettes, SchemesShowTheirColours) {
  testing_pc::VirtualPc pc;
  // Each colour constant is a palette index, looked up and then converted to RGB. For instance the
  // background's entry goes from 1 to 63, which turns 0x0000AA into 0xFFFFFF.
  struct {
    uint16_t index;
    uint32_t scheme1, scheme2;
    const char* what;
  } cases[] = {
      {BackColor, 0x0000AA, 0xFFFFFF, "background"},
      {PlaneColor, 0x000000, 0xFFFFFF, "plane"},
      {ScaleColor2, 0xAAAAAA, 0x555555, "grid"},
      {ScaleColor1, 0x555555, 0xAAAAAA, "inner frame"},
      {ChColor[0], 0xFFFF55, 0xFFAA00, "CH1"},
      {ChColor[1], 0x55FFFF, 0x00AAAA, "CH2"},
      {ChColor[2], 0xFF55FF, 0xAA00AA, "CH3"},
      {ChColor[3], 0x55FF55, 0x00AA00, "CH4"},
      {ValColor, 0xFFFFFF, 0x000000, "values"},
      {ErrColor, 0xFF5555, 0xFF5555, "errors"},
  };
  set_color(1);
  for (const auto& c : cases)
    EXPECT_EQ(pc::Framebuffer::ega_to_rgb(pc.fb().palette_entry(c.index)), c.scheme1) << c.what;
  set_color(2);
  for (const auto& c : cases)
    EXPECT_EQ(pc::Framebuffer::ega_to_rgb(pc.fb().palette_entry(c.index)), c.scheme2) << c.what;
}

TEST(Palettes, SwitchingTwiceRestoresSchemeOneWithoutDrawing) {
  testing_pc::VirtualPc pc;
  draw_busy_screen();
  const Palette scheme1 = palette_of(pc.fb());
  const std::vector<uint8_t> before = pixels_of(pc.fb());
  set_color(2);
  // Pixels on the screen change their look through the palette alone, so the stored indexes must
  // be identical after the switch.
  EXPECT_EQ(pixels_of(pc.fb()), before);
  EXPECT_NE(pc.fb().rgb_at(0, 0), 0x0000AAu) << "the background looks different";
  set_color(1);
  EXPECT_EQ(pixels_of(pc.fb()), before);
  EXPECT_EQ(palette_of(pc.fb()), scheme1);
  // Without this check, a wrong palette saved at the start and wrongly restored at the end would
  // still compare equal.
  EXPECT_EQ(scheme1, kStandard);
}

TEST(InitialState, StartValues) {
  testing_pc::VirtualPc pc;
  // Values that differ from the start values are planted first, so the checks below prove that
  // init_scale writes them.
  DispType = 2;
  MagType = 1;
  MagMode = 3;
  MagTop = 900;
  init_scale();
  EXPECT_EQ(DispType, 0);
  EXPECT_EQ(MagType, 0);
  EXPECT_EQ(VerMag, 1);
  EXPECT_EQ(TimMag, 10);
  // The readout anchor lies 5 columns right of the plane's edge: 12 + 250 + 5 = 267.
  EXPECT_EQ(Ttl0Xd, 267);
  EXPECT_EQ(TrigPoint, 1250);
  // 7 lies outside the channel numbers 0 to 3; the trigger level marker treats it as a source not
  // yet read and draws nothing.
  EXPECT_EQ(TrigCH, 7);
  EXPECT_STREQ(TimeScale, "0.0E0");
  EXPECT_STREQ(MainPosi, "0.0E0");
  EXPECT_STREQ(TrigLevel, "0.0E0");
  EXPECT_EQ(MagMode, 0);
  EXPECT_EQ(MagTop, 0);
  EXPECT_EQ(MagEnd, 2500);
  // Levels count upwards from the middle of the window, 50 apart. In layout 0 the middle is row
  // 133, so CH1 at -75 starts on row 208 and CH4 at 75 on row 58.
  const int16_t ground[4] = {-75, -25, 25, 75};
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(Probe[ch], 10);
    EXPECT_EQ(VScale[ch], 1000u);
    EXPECT_EQ(GndPosi[ch], ground[ch]);
    EXPECT_EQ(Coupling[ch] + Bandwidth[ch] + Invert[ch] + DispWave[ch] + TdsDispCH[ch], 0);
  }
  EXPECT_EQ(DispSwTrig, 1);
  EXPECT_EQ(DispSwChDat, 1);
  EXPECT_EQ(DispSwMainPosi, 0);
  EXPECT_EQ(TrigPosi, 0);
}

TEST(InitialState, FirstScreen) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_color(ColorMode);
  clear_screen();
  disp_main_scale(DispType);
  // Blue screen, a black 250 x 250 plane from (12, 8), nothing in the rest.
  EXPECT_EQ(pc.fb().rgb_at(0, 0), 0x0000AAu);
  EXPECT_EQ(pc.fb().rgb_at(15, 15), 0x000000u);
  // The RGB check alone cannot tell which index was drawn, since entries 0 and 4 are both black in
  // the standard palette.
  EXPECT_EQ(pixel(pc.fb(), 15, 15), PlaneColor);
  EXPECT_EQ(pixel(pc.fb(), 12, 8), ScaleColor2);
  EXPECT_EQ(pixel(pc.fb(), 11, 8), BackColor);
  EXPECT_EQ(pixel(pc.fb(), 12, 7), BackColor);
  // The plane has frame lines on both sides, columns 12 to 262 and rows 8 to 258, so it takes 251
  // and not 250 pixels each way. That leaves 307200 - 63001 = 244199 background pixels.
  EXPECT_EQ(count_colour(pc.fb(), {0, 0, 639, 479}, BackColor), 640 * 480 - 251 * 251);
}

struct LayoutCase {
  uint16_t type;
  uint16_t ver_mag, tim_mag;
  int16_t panel;
};

TEST(Layouts, MagnificationsAndReadoutAnchor) {
  testing_pc::VirtualPc pc;
  // TimMag is the number of record points for one column: 2500 / 10 fills 250 columns, 2500 / 5
  // fills 500. Layout 2 also doubles the height, hence its VerMag of 2. The anchor is 12 + 500 + 5
  // = 517 in both wide layouts.
  const LayoutCase cases[] = {{0, 1, 10, 267}, {1, 1, 5, 517}, {2, 2, 5, 517}};
  for (const auto& c : cases) {
    DispType = c.type;
    set_DispType(c.type);
    EXPECT_EQ(VerMag, c.ver_mag) << c.type;
    EXPECT_EQ(TimMag, c.tim_mag) << c.type;
    EXPECT_EQ(Ttl0Xd, c.panel) << c.type;
    for (int k = 0; k < 4; ++k) {
      // TtlXd steps along a row and TtlYd down a column, so the two arrays are independent of each
      // other. At 517 the fourth column starts at 613, which leaves 27 pixels before the screen's
      // edge.
      EXPECT_EQ(TtlXd[k], c.panel + 32 * k);
      EXPECT_EQ(TtlYd[k], 56 + 16 * k);
    }
  }
  // The layout number is the caller's to set: the anchor follows DispType, not the argument.
  DispType = 0;
  set_DispType(2);
  EXPECT_EQ(DispType, 0);
  EXPECT_EQ(VerMag, 2);
  EXPECT_EQ(Ttl0Xd, 267);
}

struct MagCase {
  const char* what;
  uint16_t mode;   // the new step
  int16_t top;     // MagTop before
  int16_t want_top, want_end;
};

TEST(MagnifyWindow, FitsTheStep) {
  testing_pc::VirtualPc pc;
  // The steps 0 to 3 show 2500, 1000, 500 and 250 points. MagTop is kept if the window fits and
  // otherwise pulled back to 2500 minus the width: 1600 + 1000 = 2600 is too far, so the start
  // becomes 1500.
  const MagCase cases[] = {
      {"x2.5 to x5 keeps the start", 2, 1800, 1800, 2300},
      {"x5 to x2.5 runs past the end", 1, 1600, 1500, 2500},
      {"to x1 always whole", 0, 1600, 0, 2500},
      {"x10 from the start", 3, 0, 0, 250},
      {"x10 at the end", 3, 2400, 2250, 2500},
      {"exactly at the end", 3, 2250, 2250, 2500},
      {"one past the end", 3, 2251, 2250, 2500},
      {"x2.5 from the middle", 1, 1234, 1234, 2234},
  };
  for (const auto& c : cases) {
    MagMode = c.mode;
    MagTop = c.top;
    // MagEnd is wiped so that it has to be worked out from MagTop and the step, and not be left
    // over from the case before.
    MagEnd = 0;
    set_MagMode(MagMode);
    EXPECT_EQ(MagTop, c.want_top) << c.what;
    EXPECT_EQ(MagEnd, c.want_end) << c.what;
  }
  // A step beyond the last changes nothing.
  MagMode = 4;
  MagTop = 10;
  MagEnd = 20;
  set_MagMode(4);
  EXPECT_EQ(MagTop, 10);
  EXPECT_EQ(MagEnd, 20);
}

// Main window and left margin: what a channel switch must leave alone.
std::vector<uint8_t> main_window(const pc::Framebuffer& fb) {
  // Rows stop above the message lines at 432 and columns stop short of the readouts, at 265 in
  // layout 0. The width follows Ttl0Xd, so two snapshots compare only within the same layout.
  std::vector<uint8_t> v;
  for (int y = 0; y < 432; ++y)
    for (int x = 0; x < Ttl0Xd - 1; ++x) v.push_back(fb.index_at(x, y));
  return v;
}

TEST(Channels, SwitchingOnMarksTheSettingsNotRead) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_color(1);
  clear_screen();
  testing_display::fill_record(1, 40);
  disp_main_scale(0);
  const auto before = main_window(pc.fb());
  // 33 differs from the start value of -25, so a reset of the ground level would show. It is set
  // after the snapshot, so a marker redrawn at the new level would show too.
  GndPosi[1] = 33;
  // The call toggles: this one switches the channel on and the next one off. The marks for "not
  // read" are 0 for probe and scale, 3 for coupling, and 2 for bandwidth and inversion.
  set_ch_disp(1);
  EXPECT_EQ(DispWave[1], 1);
  EXPECT_EQ(Probe[1], 0);
  EXPECT_EQ(VScale[1], 0u);
  EXPECT_EQ(Coupling[1], 3);
  EXPECT_EQ(Bandwidth[1], 2);
  EXPECT_EQ(Invert[1], 2);
  EXPECT_EQ(GndPosi[1], 33) << "the ground level stays";
  EXPECT_EQ(Probe[0], 10) << "other channels untouched";
  EXPECT_EQ(main_window(pc.fb()), before) << "no trace until the next redraw";

  // 100 plays a setting read since the switch-on; it differs from both the mark 0 and the start
  // value 10.
  Probe[1] = 100;
  set_ch_disp(1);
  EXPECT_EQ(DispWave[1], 0);
  EXPECT_EQ(Probe[1], 100) << "switching off keeps the settings";
  EXPECT_EQ(main_window(pc.fb()), before);

  set_ch_disp(4);   // no such channel
  set_ch_disp(0xFFFF);
  EXPECT_EQ((std::vector<uint16_t>{DispWave[0], DispWave[1], DispWave[2], DispWave[3]}),
            (std::vector<uint16_t>{0, 0, 0, 0}));
}

struct ChannelSetCase {
  const char* what;
  void (*op)();
  std::array<uint16_t, 4> tds, shown_before, shown_after;
  std::array<bool, 4> marked_not_read;
};

TEST(Channels, CheckAndCopyFollowTheInstrument) {
  // Copying makes the shown set equal to the instrument's and marks each channel that is on there,
  // even one already shown. Checking only removes: a channel stays if it is on in both sets, so
  // {1, 1, 0, 0} with {1, 1, 1, 0} gives {1, 1, 0, 0}, and nothing is marked.
  const ChannelSetCase cases[] = {
      {"copy", copy_ch_disp, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {true, false, true, false}},
      {"copy all on", copy_ch_disp, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {true, true, true, true}},
      {"copy none", copy_ch_disp, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {false, false, false, false}},
      {"check", check_ch_disp, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}, {false, false, false, false}},
      {"check keeps shown", check_ch_disp, {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    testing_pc::VirtualPc pc;
    // Each case needs the start values back, since an unmarked channel is recognised by its probe
    // of 10 and coupling of 0.
    init_scale();
    for (int ch = 0; ch < 4; ++ch) {
      TdsDispCH[ch] = c.tds[ch];
      DispWave[ch] = c.shown_before[ch];
    }
    c.op();
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(DispWave[ch], c.shown_after[ch]) << c.what << " CH" << ch + 1;
      EXPECT_EQ(Probe[ch], c.marked_not_read[ch] ? 0 : 10) << c.what << " CH" << ch + 1;
      EXPECT_EQ(Coupling[ch], c.marked_not_read[ch] ? 3 : 0) << c.what << " CH" << ch + 1;
    }
  }
}

TEST(Screen, ClearScreenFillsEverything) {
  testing_pc::VirtualPc pc;
  draw_busy_screen();
  clear_screen();
  EXPECT_TRUE(all_colour(pc.fb(), {0, 0, 639, 479}, BackColor));
}

TEST(Screen, FullRedrawClearsTheMessages) {
  testing_pc::VirtualPc pc;
  draw_busy_screen();
  re_disp_screen();
  EXPECT_EQ(std::string(Msg0s), std::string(80, ' '));
  EXPECT_EQ(std::string(Msg1s), std::string(80, ' '));
  EXPECT_TRUE(all_colour(pc.fb(), {263, 432, 639, 479}, BackColor));
}

TEST(Screen, OverviewOnlyInTheMagnifyView) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_color(1);
  clear_screen();
  re_disp_screen();
  EXPECT_TRUE(all_colour(pc.fb(), {12, 268, 262, 431}, BackColor));
  // As the M key leaves it.
  MagType = 1;
  DispType = 1;
  set_DispType(1);
  clear_screen();
  re_disp_screen();
  EXPECT_EQ(pixel(pc.fb(), 12, 268), ScaleColor2);
  EXPECT_EQ(pixel(pc.fb(), 20, 300), ScaleColor1) << "whole-record band";
  // Column 500 lies beyond layout 0's right edge at 262, so only a plane 500 wide can reach it.
  EXPECT_EQ(pixel(pc.fb(), 500, 20), PlaneColor) << "main window of layout 1";
}

TEST(Screen, MagnifyRedrawLeavesMessagesAndRedrawsTheWindows) {
  testing_pc::VirtualPc pc;
  draw_busy_screen();
  MagType = 1;
  DispType = 1;
  set_DispType(1);
  clear_screen();
  re_disp_screen();
  // Written after the full redraw, which would have wiped it; only re_mag_disp runs between here
  // and the comparison.
  disp_msg2("# kept");
  const std::string msg2 = Msg2s;
  const auto line2 = testing_display::colour_counts(pc.fb(), {263, 464, 639, 479});
  MagMode = 3;
  MagTop = 1000;
  set_MagMode(3);
  re_mag_disp();
  EXPECT_EQ(std::string(Msg2s), msg2);
  EXPECT_EQ(testing_display::colour_counts(pc.fb(), {263, 464, 639, 479}), line2);
  // The band moved to the new window: 1000 to 1250 covers columns 112 to 136
  // (row 310 lies clear of the four traces and the grid).
  EXPECT_EQ(pixel(pc.fb(), 111, 310), PlaneColor);
  // The overview has ten points to a column: the band starts at 12 + 1000 / 10 = 112, and its end,
  // 12 + 1250 / 10 = 137, is the first column outside.
  EXPECT_EQ(pixel(pc.fb(), 113, 310), ScaleColor1);
  EXPECT_EQ(pixel(pc.fb(), 136, 310), ScaleColor1);
  EXPECT_EQ(pixel(pc.fb(), 137, 310), PlaneColor);
}

}  // namespace
