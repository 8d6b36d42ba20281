// The port chooser's keys: the first port that may be opened comes selected, Up and Down
// wrap round through the simulated instrument, Enter takes, Esc puts it away.
#include <gtest/gtest.h>

#include <vector>

#include "pc/keyboard.h"
#include "ui/port_chooser.h"

namespace {

serial::PortEntry port(const char* path, bool may) {
  serial::PortEntry p;
  p.path = p.device = path;
  p.kind = "serial port";
  p.may_open = may;
  return p;
}

TEST(PortChooser, KeysChooseAndEnterTakes) {
  ui::PortChooser c;
  std::vector<ui::PortChooser::Choice> taken;
  c.on_take([&](const ui::PortChooser::Choice& ch) { taken.push_back(ch); });
  EXPECT_FALSE(c.key(false, 0x0D));   // not shown: not its key
  c.show({port("/dev/ttyS0", false), port("/dev/ttyUSB0", true)}, " Can't open /dev/ttyS0");
  EXPECT_EQ(c.selected(), 1u);
  EXPECT_TRUE(c.key(true, pc::scan::Down));
  EXPECT_EQ(c.selected(), 2u);   // the simulated instrument
  EXPECT_TRUE(c.key(true, pc::scan::Down));
  EXPECT_EQ(c.selected(), 0u);   // round again
  EXPECT_TRUE(c.key(true, pc::scan::Up));
  EXPECT_TRUE(c.key(false, 'x'));   // other keys are swallowed
  EXPECT_TRUE(c.key(false, 0x0D));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].simulated);
  EXPECT_FALSE(c.shown());

  c.show({port("/dev/ttyS0", false), port("/dev/ttyUSB0", true)}, "");
  c.key(true, pc::scan::Up);
  c.key(false, 0x0D);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1].port, "/dev/ttyS0");
  EXPECT_FALSE(taken[1].simulated);

  c.show({}, "");
  EXPECT_EQ(c.selected(), 0u);   // only the simulated instrument
  EXPECT_TRUE(c.key(false, 0x1B));
  EXPECT_FALSE(c.shown());
  EXPECT_EQ(taken.size(), 2u);
}

}  // namespace
