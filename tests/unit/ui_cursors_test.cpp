// Where the cursors stand on the screen and what a click or a key does to them, in the
// layouts of the normal view, the magnify view and its overview.
#include <gtest/gtest.h>

#include "display/display.h"
#include "state/viewer_state.h"
#include "ui/cursors.h"

namespace {

class UiCursors : public testing::Test {
 protected:
  void SetUp() override {
    reset_viewer_state();
    init_scale();
  }
  void layout(uint16_t type) {
    MagType = 0;
    DispType = type;
    set_DispType(type);
  }
  void magnify(uint16_t mode, int16_t top) {
    MagType = 1;
    DispType = 1;
    set_DispType(1);
    MagMode = mode;
    MagTop = top;
    set_MagMode(MagMode);
  }
};

TEST_F(UiCursors, LevelsAndRowsMeetInEveryView) {
  struct Case {
    const char* name;
    int view;        // 0 to 2 a layout, 3 the magnify view
    int centre_row;  // the row of level 0
    int rows_a_level;
  } cases[] = {{"small", 0, 8 + 125, 1}, {"wide", 1, 8 + 125, 1}, {"tall", 2, 8 + 250, 2},
               {"magnify", 3, 8 + 125, 1}};
  for (const Case& c : cases) {
    if (c.view < 3) {
      layout(uint16_t(c.view));
    } else {
      magnify(2, 1000);
    }
    for (int level : {-100, -25, 0, 1, 37, 100}) {
      const auto y = ui::row_of(level);
      ASSERT_TRUE(y) << c.name << " " << level;
      EXPECT_EQ(*y, c.centre_row - level * c.rows_a_level) << c.name;
      EXPECT_EQ(ui::level_at(100, *y), level) << c.name;
    }
    EXPECT_FALSE(ui::level_at(5, c.centre_row)) << c.name;   // left of the main window
  }
  // Beyond the window's edge a level has no row; a click is held to the instrument's levels.
  layout(0);
  EXPECT_FALSE(ui::row_of(126));
  layout(2);
  EXPECT_EQ(ui::level_at(100, 8), 125);
}

TEST_F(UiCursors, TheOverviewTakesTimeCursorsInTheMagnifyViewOnly) {
  magnify(3, 1200);   // x10: the main window shows 250 samples from 1200
  EXPECT_EQ(ui::sample_at(12, 100), 1200);
  EXPECT_EQ(ui::sample_at(13, 100), 1200);   // two columns a sample
  EXPECT_EQ(ui::sample_at(14, 100), 1201);
  // The overview: ten samples a column from x = 12, rows 268 to 468.
  EXPECT_EQ(ui::sample_at(12 + 130, 300), 1300);
  EXPECT_EQ(ui::sample_at(12 + 249, 468), 2490);
  EXPECT_FALSE(ui::level_at(12 + 130, 300));
  layout(1);
  EXPECT_FALSE(ui::sample_at(12 + 130, 300));   // no overview in the normal view
}

TEST_F(UiCursors, KeysPlaceACursorInTheMiddleThenMoveItByColumnsOrLevels) {
  ui::Cursors c;
  layout(0);   // ten samples a column, 250 columns
  c.nudge(1);
  EXPECT_EQ(c.at(0), 1250);   // first placed in the middle of the view
  c.nudge(-10);
  EXPECT_EQ(c.at(0), 1150);
  c.select_next();
  EXPECT_EQ(c.active(), ui::CursorId::kB);
  magnify(3, 1200);           // 250 samples from 1200, two columns each: one sample a step
  c.nudge(1);
  EXPECT_EQ(c.at(1), 1325);
  c.nudge(3);
  EXPECT_EQ(c.at(1), 1328);
  c.select_next();
  c.nudge(-1);
  EXPECT_EQ(c.at(2), 0);      // V1 first stands on the centre line
  c.nudge(-200);
  EXPECT_EQ(c.at(2), -128);   // held to the instrument's levels
  c.select_next();
  c.select_next();
  EXPECT_EQ(c.active(), ui::CursorId::kA);
  const uint64_t g = c.generation();
  c.set_volts_channel(7);     // no such channel: nothing changes
  EXPECT_EQ(c.volts_channel(), 0);
  c.set_volts_channel(2);
  EXPECT_EQ(c.volts_channel(), 2);
  EXPECT_GT(c.generation(), g);
}

}  // namespace
