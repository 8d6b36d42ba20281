// The part of the record that live zoom reads for a magnify window: the window itself,
// widened to whole peak-detect pairs (pair k at points 2k and 2k + 1), never past the record.
#include <gtest/gtest.h>

#include "ui/live_zoom.h"

namespace {

TEST(LiveZoomPart, TheWindowInWholePairsInsideTheRecord) {
  struct Case {
    int top, end, first, points;
  } cases[] = {
      {0, 250, 0, 250},        // x10 at the start
      {1, 251, 0, 252},        // moved by one: both ends widened to a pair
      {2249, 2499, 2248, 252},
      {2250, 2500, 2250, 250},  // at the end
      {1000, 2000, 1000, 1000},  // x2.5
      {-5, 100, 0, 100},       // a stray window held to the record
      {2400, 2600, 2400, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.end));
    const ui::LiveZoom::Part p = ui::LiveZoom::part_for(c.top, c.end);
    EXPECT_EQ(p.first, c.first);
    EXPECT_EQ(p.points, c.points);
    EXPECT_EQ(p.first % 2, 0);
    EXPECT_EQ(p.points % 2, 0);
  }
}

}  // namespace
