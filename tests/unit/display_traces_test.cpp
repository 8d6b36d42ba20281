// Traces: where samples land in each window, how a column covers its samples, the
// staircase of the highest magnification, the drawing order of the channels and what the
// redraws put over the traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "support/display_fixtures.h"
#include "support/virtual_pc.h"

namespace {

using testing_display::columns_of;
using testing_display::count_colour;
using testing_display::fill_record;
using testing_display::rows_of;
using testing_display::span;

constexpr uint8_t kCh1 = 14;   // CH1's colour index
constexpr uint8_t kBack = 1;

// A cleared screen in scheme 1 with the state after start-up, nothing drawn yet.
class Traces : public ::testing::Test {
 protected:
  void SetUp() override {
    init_scale();
    set_color(1);
    clear_screen();
  }
  void layout(uint16_t d) {
    DispType = d;
    set_DispType(d);
  }
  void magnify(uint16_t mode, int16_t top) {
    layout(1);
    MagType = 1;
    MagMode = mode;
    MagTop = top;
    set_MagMode(mode);
  }
  // Columns holding CH1's colour, with the rows each holds.
  std::vector<std::pair<int, std::vector<int>>> ch1_columns() {
    std::vector<std::pair<int, std::vector<int>>> v;
    for (int x = 0; x < 640; ++x) {
      auto r = rows_of(pc.fb(), x, kCh1);
      if (!r.empty()) v.emplace_back(x, r);
    }
    return v;
  }
  int ch1_pixels() { return count_colour(pc.fb(), {0, 0, 639, 479}, kCh1); }
  testing_pc::VirtualPc pc;
};

// ---- a constant record: one row across the window ----

struct Level {
  const char* name;
  uint16_t layout;   // 3 = overview window, 4 = magnify view at x1
  int16_t value;
  int row;           // -1: off the screen
  int left, right;   // columns of the trace
};

void PrintTo(const Level& c, std::ostream* os) { *os << c.name; }

class ConstantRecord : public Traces, public ::testing::WithParamInterface<Level> {};

TEST_P(ConstantRecord, DrawsOneRowAcrossTheWindow) {
  const Level& c = GetParam();
  fill_record(0, c.value);
  if (c.layout <= 2) {
    layout(c.layout);
    disp_wave(0);
  } else if (c.layout == 3) {
    disp_wave_sub(0);
  } else {
    magnify(0, 0);
    disp_mag_wave(0);
  }
  if (c.row < 0) {
    EXPECT_EQ(ch1_pixels(), 0);
    return;
  }
  EXPECT_EQ(columns_of(pc.fb(), c.row, kCh1), span(c.left, c.right));
  EXPECT_EQ(ch1_pixels(), c.right - c.left + 1) << "nothing off the row";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ConstantRecord,
    ::testing::Values(
        Level{"layout0_zero", 0, 0, 133, 12, 261}, Level{"layout0_top", 0, 127, 6, 12, 261},
        Level{"layout0_bottom", 0, -128, 261, 12, 261},
        Level{"layout0_frame", 0, 125, 8, 12, 261},
        Level{"layout1_zero", 1, 0, 133, 12, 511}, Level{"layout1_top", 1, 127, 6, 12, 511},
        Level{"layout1_bottom", 1, -128, 261, 12, 511},
        Level{"layout2_zero", 2, 0, 258, 12, 511},
        Level{"layout2_inner_bottom", 2, -100, 458, 12, 511},
        Level{"layout2_doubled", 2, 25, 208, 12, 511},
        Level{"layout2_top", 2, 127, 4, 12, 511},
        Level{"layout2_bottom_off_screen", 2, -128, -1, 0, 0},
        Level{"layout2_last_row", 2, -110, 478, 12, 511},
        Level{"overview_zero", 3, 0, 368, 12, 261},
        Level{"overview_top_clipped", 3, 127, 268, 12, 261},
        Level{"overview_bottom_clipped", 3, -128, 468, 12, 261},
        Level{"overview_in_range", 3, -100, 468, 12, 261},
        Level{"overview_99", 3, 99, 269, 12, 261},
        Level{"magnify_top", 4, 127, 6, 12, 511},
        Level{"magnify_bottom", 4, -128, 261, 12, 511}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- single samples among zeros: which column, and how a column covers its samples ----

struct Spike {
  const char* name;
  uint16_t layout;   // 0 to 2, 3 overview, 4 + MagMode for the magnify view
  int16_t mag_top;
  int index;         // sample that holds `value`
  int16_t value;
  int row;           // the spike's row
  int base;          // the zero row
  std::vector<int> columns;   // columns that reach the spike's row
};

void PrintTo(const Spike& c, std::ostream* os) { *os << c.name; }

class SingleSample : public Traces, public ::testing::WithParamInterface<Spike> {};

TEST_P(SingleSample, ShowsInItsColumnAndTheStepBack) {
  const Spike& c = GetParam();
  if (c.layout <= 2) layout(c.layout);
  if (c.layout >= 4) magnify(static_cast<uint16_t>(c.layout - 4), c.mag_top);
  fill_record(0, 0);
  Curve[0][c.index] = c.value;
  if (c.layout >= 4) {   // samples just outside a magnify window must never show
    if (MagTop > 0) Curve[0][MagTop - 1] = 90;
    Curve[0][MagEnd] = 90;
  }
  if (c.layout <= 2)
    disp_wave(0);
  else if (c.layout == 3)
    disp_wave_sub(0);
  else
    disp_mag_wave(0);
  std::vector<int> reaching;
  for (const auto& [x, rows] : ch1_columns()) {
    const bool spike = std::find(rows.begin(), rows.end(), c.row) != rows.end();
    if (spike) {
      reaching.push_back(x);
      // A column that reaches the spike covers every row between it and the zero line.
      const int lo = std::min(c.row, c.base), hi = std::max(c.row, c.base);
      EXPECT_EQ(rows, span(lo, hi)) << "column " << x;
    } else {
      EXPECT_EQ(rows, std::vector<int>{c.base}) << "column " << x;
    }
  }
  EXPECT_EQ(reaching, c.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, SingleSample,
    ::testing::Values(
        // Column 123 of layout 0 holds samples 1230 to 1239: up and back in x 135.
        Spike{"layout0_mid_column", 0, 0, 1234, 50, 83, 133, {135}},
        // The last sample of a column: the next column starts from its level.
        Spike{"layout0_last_of_column", 0, 0, 1239, 50, 83, 133, {135, 136}},
        Spike{"layout0_first_sample", 0, 0, 0, -40, 173, 133, {12}},
        Spike{"layout0_last_sample", 0, 0, 2499, 40, 93, 133, {261}},
        // 1234 is the last of the five samples of column 246 in layouts 1 and 2.
        Spike{"layout1", 1, 0, 1234, 50, 83, 133, {258, 259}},
        Spike{"layout1_mid_column", 1, 0, 1232, 50, 83, 133, {258}},
        Spike{"layout2_doubled", 2, 0, 1232, 50, 158, 258, {258}},
        Spike{"overview", 3, 0, 1234, 50, 318, 368, {135}},
        Spike{"overview_clipped", 3, 0, 1234, 120, 268, 368, {135}},
        Spike{"magnify_x1_as_layout1", 4, 0, 1234, 50, 83, 133, {258, 259}},
        // x2.5 from 400: samples 400 to 1399, two a column.
        Spike{"magnify_x2_5_first_of_column", 5, 400, 474, 40, 93, 133, {49}},
        Spike{"magnify_x2_5_second_of_column", 5, 400, 475, 40, 93, 133, {49, 50}},
        Spike{"magnify_x2_5_last", 5, 400, 1399, 40, 93, 133, {511}},
        // x5 from 2000: one sample a column, the step back in the next column.
        Spike{"magnify_x5", 6, 2000, 2100, -30, 163, 133, {112, 113}},
        Spike{"magnify_x5_second", 6, 2000, 2001, -30, 163, 133, {13, 14}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Traces, StaircaseAtTheHighestMagnification) {
  fill_record(0, 0);
  Curve[0][999] = 90;    // just before the window
  Curve[0][1250] = 90;   // just after it
  Curve[0][1000] = 20;
  Curve[0][1001] = -20;
  Curve[0][1249] = 10;
  magnify(3, 1000);
  ASSERT_EQ(MagEnd, 1250);
  disp_mag_wave(0);
  auto cols = ch1_columns();
  ASSERT_EQ(cols.size(), 500u);
  std::vector<std::vector<int>> want(500, std::vector<int>{133});
  want[0] = {113};          // first sample: its level in columns 0 and 1
  want[1] = {113};
  want[2] = span(113, 153);  // second sample: the step down, then its level
  want[3] = {153};
  want[4] = span(133, 153);  // back to zero
  want[498] = span(123, 133);  // the last sample, 10
  want[499] = {123};
  for (int j = 0; j < 500; ++j) {
    EXPECT_EQ(cols[j].first, 12 + j);
    EXPECT_EQ(cols[j].second, want[j]) << "column " << j;
  }
}

TEST_F(Traces, MagnifyReadsOnlyItsWindow) {
  // Each step's window from its start: every sample in it is 0, everything outside is 100.
  for (uint16_t mode = 1; mode < 4; ++mode) {
    clear_screen();
    const int16_t top = 700;
    magnify(mode, top);
    for (int i = 0; i < kRecordPoints; ++i) Curve[0][i] = (i >= MagTop && i < MagEnd) ? 0 : 100;
    disp_mag_wave(0);
    EXPECT_EQ(columns_of(pc.fb(), 133, kCh1), span(12, 511)) << "mode " << mode;
    EXPECT_EQ(ch1_pixels(), 500) << "mode " << mode;
  }
}

TEST_F(Traces, AStrayMagnifyWindowIsHeldInsideTheRecord) {
  // The window movers keep it inside; should it ever be outside, the trace is drawn from the
  // nearest window that fits, never from beyond the record (CH4's is the last in memory).
  for (int i = 0; i < kRecordPoints; ++i) Curve[3][i] = static_cast<int16_t>(i < 2250 ? 0 : 30);
  DispWave[3] = 1;
  struct {
    uint16_t mode;
    int16_t top;
    int row;
  } cases[] = {{0, 2000, 133}, {3, 2400, 103}, {3, 30000, 103}, {2, -5, 133}, {1, -32768, 133}};
  // At x1 the whole record shows: 450 columns of zeros, and the step up in the next one.
  for (const auto& c : cases) {
    clear_screen();
    layout(1);
    MagMode = c.mode;
    MagTop = c.top;
    disp_mag_wave(3);
    EXPECT_EQ(columns_of(pc.fb(), c.row, static_cast<uint8_t>(ChColor[3])).size(),
              c.mode == 0 ? 451u : 500u)
        << "mode " << c.mode << " top " << c.top;
  }
}

TEST_F(Traces, EachChannelInItsColour) {
  for (uint16_t ch = 0; ch < 4; ++ch) {
    fill_record(ch, static_cast<int16_t>(10 * ch));
    disp_wave(ch);
    EXPECT_EQ(columns_of(pc.fb(), 133 - 10 * ch, static_cast<uint8_t>(ChColor[ch])), span(12, 261));
  }
}

TEST_F(Traces, StripUnderTheWindowIsErased) {
  for (uint16_t d = 0; d < 3; ++d) {
    layout(d);
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 639, 479);
    clr_wave_outscale();
    const int yb = d == 2 ? 508 : 258, right = d == 0 ? 265 : 515;
    const int rows = std::max(0, std::min(yb + 7, 479) - (yb + 1) + 1);
    EXPECT_EQ(count_colour(pc.fb(), {12, yb + 1, right, yb + 7}, kBack), rows * (right - 11));
    EXPECT_EQ(count_colour(pc.fb(), {0, 0, 639, 479}, kBack), rows * (right - 11)) << d;
  }
}

// ---- the full drawing sequences ----

// Pixels of the main window's interior away from the grid, where only traces can show.
std::vector<int> trace_columns(const pc::Framebuffer& fb, int y, uint8_t colour) {
  std::vector<int> v;
  for (int x : columns_of(fb, y, colour))
    if ((x - 12) % 25 != 0) v.push_back(x);
  return v;
}
std::vector<int> off_grid(int from, int to) {
  std::vector<int> v;
  for (int x = from; x <= to; ++x)
    if ((x - 12) % 25 != 0) v.push_back(x);
  return v;
}

TEST_F(Traces, ChannelOneEndsOnTopAndTheGridOverAll) {
  for (int ch = 0; ch < 4; ++ch) {
    fill_record(ch, 10);
    DispWave[ch] = 1;
  }
  disp_main_scale(0);
  disp_curve();
  EXPECT_EQ(trace_columns(pc.fb(), 123, kCh1), off_grid(12, 261));
  // The grid columns cross the trace row with their dots (y = 8 + 5k).
  for (int x = 37; x <= 237; x += 25) EXPECT_EQ(testing_display::pixel(pc.fb(), x, 123), 7) << x;
  for (uint16_t ch = 1; ch < 4; ++ch)
    EXPECT_EQ(count_colour(pc.fb(), {12, 9, 261, 257}, static_cast<uint8_t>(ChColor[ch])), 0);
}

TEST_F(Traces, HiddenChannelsAreNotDrawn) {
  for (int ch = 0; ch < 4; ++ch) fill_record(ch, static_cast<int16_t>(20 * ch - 30));
  DispWave[2] = 1;
  disp_main_scale(0);
  disp_curve();
  auto counts = testing_display::colour_counts(pc.fb(), {13, 9, 261, 257});
  EXPECT_EQ(counts.count(14) + counts.count(11) + counts.count(10), 0u);
  EXPECT_EQ(trace_columns(pc.fb(), 133 - 10, 13), off_grid(12, 261));
}

TEST_F(Traces, MagnifyViewDrawsBothWindows) {
  fill_record(0, 0);
  for (int i = 1000; i < 1250; ++i) Curve[0][i] = 52;   // a row clear of the grid
  DispWave[0] = 1;
  magnify(3, 1000);
  disp_main_scale(DispType);
  disp_curve();
  // Main window: the whole window is the raised part.
  EXPECT_EQ(columns_of(pc.fb(), 81, kCh1), span(12, 511));
  // Overview: columns 100 to 124 raised, on top of the band.
  EXPECT_EQ(count_colour(pc.fb(), {120, 269, 120, 467}, kCh1), 1);
  EXPECT_EQ(testing_display::pixel(pc.fb(), 120, 316), kCh1);
  EXPECT_EQ(count_colour(pc.fb(), {50, 269, 50, 467}, kCh1), 1);
  EXPECT_EQ(testing_display::pixel(pc.fb(), 50, 368), kCh1);
  EXPECT_EQ(testing_display::pixel(pc.fb(), 120, 300), 8) << "band under the trace";
  EXPECT_EQ(testing_display::pixel(pc.fb(), 50, 300), 4) << "plane outside the band";
}

}  // namespace
