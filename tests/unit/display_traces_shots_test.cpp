// Screenshots for a person to look at: four synthetic channels in every layout, the magnify
// view at x10 and both colour schemes. Runs only when TDS_SHOTS_DIR names a directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "state/viewer_state.h"
#include "display/display.h"
#include "support/display_fixtures.h"
#include "support/virtual_pc.h"

namespace {

TEST(Screenshots, LayoutsAndMagnifyView) {
  const char* dir = std::getenv("TDS_SHOTS_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "set TDS_SHOTS_DIR to write screenshots";
  testing_pc::VirtualPc pc;
  init_scale();
  set_color(1);
  clear_screen();
  clr_msg_all();
  testing_display::load_four_channels();
  TrigCH = 0;
  disp_msg1(" CURV?\r");
  for (uint16_t d = 0; d < 3; ++d) {
    DispType = d;
    set_DispType(d);
    clear_screen();
    re_disp_screen();
    disp_msg1(" CURV?\r");
    EXPECT_NE(testing_display::write_shot(pc.fb(), "layout" + std::to_string(d)), "");
  }
  MagType = 1;
  DispType = 1;
  set_DispType(1);
  DispSwMainPosi = 1;
  MagMode = 3;
  MagTop = 1100;
  set_MagMode(3);
  clear_screen();
  re_disp_screen();
  EXPECT_NE(testing_display::write_shot(pc.fb(), "magnify_x10"), "");
  set_color(2);
  EXPECT_NE(testing_display::write_shot(pc.fb(), "magnify_x10_scheme2"), "");
}

}  // namespace
