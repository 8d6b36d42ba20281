// Graticules: every pixel of the main window of each layout and of the overview window is
// compared with a picture built from the positions the instrument's screen calls for (frames,
// tick rows and columns, dotted grid lines, the magnify band), plus named spot checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "support/display_fixtures.h"
#include "support/virtual_pc.h"

namespace {

using testing_display::dump;
using testing_display::pixel;
using testing_display::Rect;
using testing_display::span;

constexpr uint8_t kBack = 1, kPlane = 4, kFrame1 = 8, kGrid = 7;

struct Positions {
  int layout;
  Rect outer;
  int inner_top, inner_bottom;
  std::vector<int> tick_rows, tick_row_points;
  std::vector<int> tick_cols, tick_col_points;
  std::vector<int> hgrid, hgrid_points;   // rows of horizontal grid lines, dots along them
  std::vector<int> vgrid, vgrid_points;   // columns of vertical grid lines, dots along them
};

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The resulting positions of each layout's graticule.
const Positions& positions(int layout) {
  static const Positions p[3] = {
      {0, {12, 8, 262, 258}, 33, 233,
       {132, 133, 134, 9, 10, 257, 256, 34, 232}, span(17, 257, 5),
       {136, 137, 138, 13, 14, 261, 260}, span(13, 253, 5),
       span(33, 233, 25), span(17, 262, 5),
       span(37, 237, 25), span(13, 258, 5)},
      {1, {12, 8, 512, 258}, 33, 233,
       {132, 133, 134, 9, 10, 257, 256, 34, 232}, span(22, 502, 10),
       {261, 262, 263, 13, 14, 511, 510}, span(13, 253, 5),
       span(33, 233, 25), span(22, 512, 10),
       span(62, 462, 50), span(13, 258, 5)},
      {2, {12, 8, 512, 508}, 58, 458,
       {257, 258, 259, 9, 10, 507, 506, 59, 457}, span(22, 502, 10),
       {261, 262, 263, 13, 14, 511, 510}, span(18, 498, 10),
       span(58, 458, 50), span(22, 512, 10),
       span(62, 462, 50), span(18, 508, 10)},
  };
  return p[layout];
}

// A picture of the whole screen, painted from the positions, cut at the screen edge.
class Picture {
 public:
  explicit Picture(uint8_t back) : px_(640 * 480, back) {}
  void set(int x, int y, uint8_t c) {
    if (x >= 0 && x < 640 && y >= 0 && y < 480) px_[y * 640 + x] = c;
  }
  void fill(Rect r, uint8_t c) {
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) set(x, y, c);
  }
  void points(const std::vector<int>& xs, const std::vector<int>& ys, uint8_t c) {
    for (int y : ys)
      for (int x : xs) set(x, y, c);
  }
  void outline(Rect r, uint8_t c) {
    fill({r.left, r.top, r.right, r.top}, c);
    fill({r.left, r.bottom, r.right, r.bottom}, c);
    fill({r.left, r.top, r.left, r.bottom}, c);
    fill({r.right, r.top, r.right, r.bottom}, c);
  }
  uint8_t at(int x, int y) const { return px_[y * 640 + x]; }

  // Compares with the screen; the first difference, with its neighbourhood, or "".
  std::string differences(const pc::Framebuffer& fb) const {
    int wrong = 0;
    std::string first;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (fb.index_at(x, y) != at(x, y) && wrong++ == 0)
          first = std::to_string(x) + "," + std::to_string(y) + " is " +
                  std::to_string(fb.index_at(x, y)) + ", wants " + std::to_string(at(x, y)) +
                  "\n" + dump(fb, {std::max(0, x - 6), std::max(0, y - 3), x + 6, y + 3});
    return wrong ? std::to_string(wrong) + " pixels differ; first " + first : "";
  }

 private:
  std::vector<uint8_t> px_;
};

// The dotted grid lines of a layout: dots and a two-pixel stub at each end of every line.
void paint_grid(Picture& pic, const Positions& p) {
  const Rect& o = p.outer;
  pic.points(join(p.hgrid_points, {o.left, o.left + 1, o.right - 1, o.right}), p.hgrid, kGrid);
  pic.points(p.vgrid, join(p.vgrid_points, {o.top, o.top + 1, o.bottom - 1, o.bottom}), kGrid);
}

// The main window after disp_main_scale on a cleared screen.
Picture main_picture(const Positions& p) {
  Picture pic(kBack);
  pic.fill(p.outer, kPlane);
  paint_grid(pic, p);
  pic.points(p.tick_row_points, p.tick_rows, kGrid);
  pic.points(p.tick_cols, p.tick_col_points, kGrid);
  pic.fill({p.outer.left, p.inner_top, p.outer.right, p.inner_top}, kFrame1);
  pic.fill({p.outer.left, p.inner_bottom, p.outer.right, p.inner_bottom}, kFrame1);
  pic.outline(p.outer, kGrid);
  return pic;
}

class MainScale : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    init_scale();
    set_color(1);
    clear_screen();
  }
  testing_pc::VirtualPc pc;
};

TEST_P(MainScale, EveryPixelOfTheScreenMatchesTheGraticule) {
  const Positions& p = positions(GetParam());
  disp_main_scale(static_cast<uint16_t>(p.layout));
  EXPECT_EQ(main_picture(p).differences(pc.fb()), "");
}

TEST_P(MainScale, RedrawingErasesWhatWasInTheWindow) {
  const Positions& p = positions(GetParam());
  setfillstyle(SOLID_FILL, 13);
  bar(p.outer.left, p.outer.top, p.outer.right, p.outer.bottom);
  disp_main_scale(static_cast<uint16_t>(p.layout));
  EXPECT_EQ(testing_display::count_colour(pc.fb(), p.outer, 13), 0);
}

TEST_P(MainScale, GridAloneDrawsOnlyTheDottedLines) {
  const Positions& p = positions(GetParam());
  disp_div(static_cast<uint16_t>(p.layout));
  Picture pic(kBack);
  paint_grid(pic, p);
  EXPECT_EQ(pic.differences(pc.fb()), "");
}

INSTANTIATE_TEST_SUITE_P(EachLayout, MainScale, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "layout" + std::to_string(info.param); });

TEST(MainScaleSpots, LayoutZeroCentreRow) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_color(1);
  clear_screen();
  disp_main_scale(0);
  struct {
    int x, y;
    uint8_t colour;
    const char* what;
  } spots[] = {
      {137, 133, kGrid, "centre"},
      {12, 133, kGrid, "left frame"},
      {262, 133, kGrid, "right frame"},
      {13, 133, kGrid, "left-edge tick"},
      {14, 133, kGrid, "left-edge tick"},
      {15, 133, kPlane, "plane beside the tick"},
      {16, 133, kPlane, "plane beside the tick"},
      {12, 8, kGrid, "top left corner"},
      {15, 13, kPlane, "plane between ticks"},
      {20, 33, kFrame1, "inner frame top"},
      {20, 233, kFrame1, "inner frame bottom"},
      {12, 33, kGrid, "inner frame side under the outer frame"},
      {137, 132, kGrid, "centre tick above"},
      {137, 134, kGrid, "centre tick below"},
      {11, 133, kBack, "outside the window"},
      {263, 133, kBack, "outside the window"},
  };
  for (const auto& s : spots)
    EXPECT_EQ(pixel(pc.fb(), s.x, s.y), s.colour) << s.what << " at " << s.x << "," << s.y;
}

TEST(MainScaleSpots, LayoutTwoIsCutAtTheScreenEdge) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_color(1);
  clear_screen();
  disp_main_scale(2);
  // The inner frame's bottom edge and its tick row are still on the screen.
  EXPECT_EQ(testing_display::columns_of(pc.fb(), 458, kFrame1), span(13, 511));
  EXPECT_EQ(pixel(pc.fb(), 22, 457), kGrid);
  EXPECT_EQ(pixel(pc.fb(), 27, 457), kPlane);
  // The last screen row is plane apart from the frame sides and the grid columns.
  std::set<int> grid_cols;
  for (int x : testing_display::columns_of(pc.fb(), 479, kGrid)) grid_cols.insert(x);
  EXPECT_TRUE(grid_cols.count(12) && grid_cols.count(512));
  EXPECT_EQ(testing_display::count_colour(pc.fb(), {0, 479, 639, 479}, kBack), 640 - 501);
}

// ---- overview window ----

// The overview window on a cleared screen with the band over the given columns.
Picture sub_picture(int band_left, int band_right) {
  Picture pic(kBack);
  pic.fill({12, 268, 262, 468}, kPlane);
  pic.fill({band_left, 268, band_right, 468}, kFrame1);
  pic.points(span(12, 262, 5), span(293, 443, 25), kGrid);
  pic.points(span(37, 237, 25), span(268, 463, 5), kGrid);
  pic.outline({12, 268, 262, 468}, kGrid);
  return pic;
}

struct Band {
  int16_t top, end;
  int left, right;   // columns of the band
};

class SubScale : public ::testing::TestWithParam<Band> {};

TEST_P(SubScale, BandMarksTheMagnifyWindow) {
  testing_pc::VirtualPc pc;
  const Band b = GetParam();
  set_color(1);
  clear_screen();
  MagTop = b.top;
  MagEnd = b.end;
  disp_sub_scale();
  EXPECT_EQ(sub_picture(b.left, b.right).differences(pc.fb()), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, SubScale,
                         ::testing::Values(Band{0, 2500, 12, 261}, Band{1500, 2500, 162, 261},
                                           Band{1000, 1250, 112, 136}, Band{1005, 1265, 112, 137},
                                           Band{0, 250, 12, 36}),
                         [](const auto& info) {
                           return "from" + std::to_string(info.param.top) + "to" +
                                  std::to_string(info.param.end);
                         });

TEST(SubScaleSpots, GridPositions) {
  testing_pc::VirtualPc pc;
  set_color(1);
  clear_screen();
  MagTop = 0;
  MagEnd = 250;
  disp_sub_scale();
  EXPECT_EQ(testing_display::columns_of(pc.fb(), 293, kGrid), span(12, 262, 5));
  EXPECT_EQ(testing_display::columns_of(pc.fb(), 443, kGrid), span(12, 262, 5));
  std::vector<int> col37 = testing_display::rows_of(pc.fb(), 37, kGrid);
  // Dots from the top edge down to 463, then the bottom frame.
  EXPECT_EQ(col37, join(span(268, 463, 5), {468}));
}

}  // namespace
