// The key command table and the magnify window moves of the command loop.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/core.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "support/expected_screen.h"
#include "support/screen_text.h"
#include "support/virtual_pc.h"

namespace {

TEST(CommandTable, HoldsThirtyEightDistinctCodes) {
  std::set<uint16_t> codes;
  for (const Command& c : CommandTable) codes.insert(c.key);
  EXPECT_EQ(codes.size(), 38u);
  for (uint16_t k : std::initializer_list<uint16_t>{0x1B, '+', '-', '0', '1', '4', '5', '8', '9', 0x3B00, 0x4B00, 0x4D00,
                     0x7300, 0x7400, 0x9B00, 0x9D00})
    EXPECT_TRUE(codes.count(k)) << std::hex << k;
}

TEST(CommandTable, LettersActAlikeInBothCases) {
  for (char letter : std::string("ACDMSTWXZ")) {
    SCOPED_TRACE(letter);
    void (*upper)() = nullptr;
    void (*lower)() = nullptr;
    for (const Command& c : CommandTable) {
      if (c.key == static_cast<uint16_t>(letter)) upper = c.action;
      if (c.key == static_cast<uint16_t>(letter + 32)) lower = c.action;
    }
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper, lower);
  }
}

TEST(CommandTable, UnknownCodesAreIgnored) {
  testing_pc::VirtualPc pc;
  init_scale();
  for (uint16_t k : std::initializer_list<uint16_t>{0, 'b', 'Q', 0x3C00, 0x4800, 0x5000, 0x1C0D, 0xFFFF})
    EXPECT_FALSE(run_command(k)) << k;
  EXPECT_EQ(DispType, 0);
  EXPECT_EQ(MagType, 0);
}

TEST(CommandTable, LayoutAndMagnifyKeysFollowTheViewRules) {
  testing_pc::VirtualPc pc;
  init_scale();
  run_command('d');
  EXPECT_EQ(DispType, 1);
  run_command('D');
  EXPECT_EQ(DispType, 2);
  run_command('d');
  EXPECT_EQ(DispType, 0);

  run_command('d');
  run_command('d');   // layout 2
  run_command('m');   // magnify view always in layout 1, trigger position readout on
  EXPECT_EQ(MagType, 1);
  EXPECT_EQ(DispType, 1);
  EXPECT_EQ(DispSwMainPosi, 1);
  run_command('M');   // back to the normal view, layout and readout kept
  EXPECT_EQ(MagType, 0);
  EXPECT_EQ(DispType, 1);
  EXPECT_EQ(DispSwMainPosi, 1);

  run_command('m');
  run_command('D');   // D in the magnify view: normal view, layout 0
  EXPECT_EQ(MagType, 0);
  EXPECT_EQ(DispType, 0);
}

TEST(CommandTable, PlusAndMinusActOnlyInTheMagnifyView) {
  testing_pc::VirtualPc pc;
  init_scale();
  run_command('+');
  EXPECT_EQ(MagMode, 0);
  run_command('m');
  for (int i = 0; i < 5; ++i) run_command('+');
  EXPECT_EQ(MagMode, 3);
  for (int i = 0; i < 5; ++i) run_command('-');
  EXPECT_EQ(MagMode, 0);
}

TEST(CommandTable, SwitchKeysToggle) {
  testing_pc::VirtualPc pc;
  init_scale();
  struct Case {
    char key;
    uint16_t* sw;
  } cases[] = {{'a', &DispSwMainPosi}, {'s', &DispSwChDat}, {'t', &DispSwTrig}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    uint16_t before = *c.sw;
    run_command(static_cast<uint16_t>(c.key));
    EXPECT_EQ(*c.sw, before ? 0 : 1);
    run_command(static_cast<uint16_t>(c.key - 32));
    EXPECT_EQ(*c.sw, before);
  }
  EXPECT_EQ(ColorMode, 1);
  run_command('c');
  EXPECT_EQ(ColorMode, 2);
  run_command('C');
  EXPECT_EQ(ColorMode, 1);
}

struct Window {
  int16_t top, end;
};

Window window_after(uint16_t mode, int16_t top, uint16_t key) {
  MagMode = mode;
  MagTop = top;
  set_MagMode(MagMode);
  run_command(key);
  return {MagTop, MagEnd};
}

TEST(MagnifyWindow, MovesStopAtTheRecordEnds) {
  testing_pc::VirtualPc pc;
  init_scale();
  MagType = 1;
  struct Case {
    uint16_t mode;
    int16_t top;
    uint16_t key;
    Window want;
  } cases[] = {
      {1, 0, 0x4B00, {0, 1000}},        // Left at the start: stays
      {1, 0, 0x9B00, {0, 1000}},        // Alt+Left at the start: stays
      {1, 0, 0x7300, {0, 1000}},        // Ctrl+Left at the start: nothing
      {1, 100, 0x4B00, {0, 1000}},      // Left by less than 250 available
      {1, 300, 0x4B00, {50, 1050}},
      {1, 300, 0x9B00, {290, 1290}},
      {1, 300, 0x7300, {299, 1299}},
      {1, 1400, 0x4D00, {1500, 2500}},  // Right with MagEnd at 2400: by 100 only
      {1, 1500, 0x4D00, {1500, 2500}},  // at the end: stays
      {1, 1500, 0x9D00, {1500, 2500}},
      {1, 1500, 0x7400, {1500, 2500}},  // Ctrl+Right at the end: nothing
      {1, 1000, 0x4D00, {1250, 2250}},
      {3, 1000, 0x9D00, {1010, 1260}},
      {3, 1000, 0x7400, {1001, 1251}},
      {0, 0, 0x4D00, {0, 2500}},        // the whole record: no key moves it
      {0, 0, 0x4B00, {0, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " top " << c.top << " key "
                                    << std::hex << c.key);
    Window w = window_after(c.mode, c.top, c.key);
    EXPECT_EQ(w.top, c.want.top);
    EXPECT_EQ(w.end, c.want.end);
  }
}

// At the record's ends the arrow keys and their Alt forms still redraw the magnify parts
// (here over layout 2's normal screen, whose graticule row 284 the readout's erase takes);
// the Ctrl forms do nothing.
TEST(MagnifyWindow, KeysAtTheRecordsEndsRedrawOrDoNothing) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_DispType(2);
  MagMode = 1;
  struct Case {
    int16_t top;
    uint16_t key;
    bool redraws;
  } cases[] = {
      {0, 0x4B00, true},    {0, 0x9B00, true},    {0, 0x7300, false},
      {1500, 0x4D00, true}, {1500, 0x9D00, true}, {1500, 0x7400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " key " << std::hex << c.key);
    MagTop = c.top;
    set_MagMode(MagMode);
    testing_display::fill_screen(9);
    run_command(c.key);
    testing_screen::Image img = testing_screen::from_framebuffer(pc.fb());
    EXPECT_EQ(testing_screen::read_text(img, 280, 268, 8) == "Magnify:", c.redraws);
    int erased = 0;
    for (int x = 280; x <= 630; ++x) erased += pc.fb().index_at(x, 284) == BackColor;
    EXPECT_EQ(erased, c.redraws ? 351 : 0);
  }
}

TEST(MagnifyWindow, AnyKeySequenceKeepsTheWindowInsideTheRecord) {
  testing_pc::VirtualPc pc;
  init_scale();
  run_command('m');
  const uint16_t keys[] = {'+', '-', 0x4B00, 0x4D00, 0x7300, 0x7400, 0x9B00, 0x9D00};
  const int16_t span[] = {2500, 1000, 500, 250};
  std::mt19937 rng(20261220);
  for (int step = 0; step < 20000; ++step) {
    uint16_t k = keys[rng() % 8];
    run_command(k);
    ASSERT_EQ(MagEnd - MagTop, span[MagMode]) << "step " << step << " key " << k;
    ASSERT_GE(MagTop, 0);
    ASSERT_LE(MagEnd, 2500);
  }
}

}  // namespace
