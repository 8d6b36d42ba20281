// The port chooser's keys: the first port that may be opened (other than the one tried)
// comes selected, or the line settings' search where it is the likely cause; Up and Down
// wrap round through the simulated instrument and the search, Enter takes, Esc puts it away.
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
  ui::PortChooser::Offer refused;
  refused.why = "Can't open /dev/ttyS0: Permission denied";
  c.show({port("/dev/ttyS0", false), port("/dev/ttyUSB0", true)}, refused);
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

  c.show({port("/dev/ttyS0", false), port("/dev/ttyUSB0", true)}, {});
  c.key(true, pc::scan::Up);
  c.key(false, 0x0D);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1].port, "/dev/ttyS0");
  EXPECT_FALSE(taken[1].simulated);

  // The prompt's own keys go to it.
  c.show({}, {});
  EXPECT_FALSE(c.key(false, 'a'));
  EXPECT_FALSE(c.shown());
  c.show({}, {});
  EXPECT_FALSE(c.key(false, 'R'));
  EXPECT_FALSE(c.shown());

  c.show({}, {});
  EXPECT_EQ(c.selected(), 0u);   // only the simulated instrument
  EXPECT_TRUE(c.key(false, 0x1B));
  EXPECT_FALSE(c.shown());
  EXPECT_EQ(taken.size(), 2u);
}

TEST(PortChooser, APortThatOpensButDoesNotAnswerIsToldAndTheSearchIsOffered) {
  ui::PortChooser c;
  std::vector<ui::PortChooser::Choice> taken;
  c.on_take([&](const ui::PortChooser::Choice& ch) { taken.push_back(ch); });
  ui::PortChooser::Offer silent;
  silent.why = "no answer on /dev/ttyS0: nothing came back (check the cable, the port and the "
               "instrument's power)";
  silent.tried = "/dev/ttyS0";
  silent.search_line = true;
  c.show({port("/dev/ttyS0", true), port("/dev/ttyUSB0", true)}, silent);
  EXPECT_EQ(c.selected(), 1u);   // the port tried is not offered first again
  EXPECT_EQ(c.choices(), 4u);
  std::string all;
  for (const auto& [line, colour] : c.lines()) {
    EXPECT_LE(line.size(), 74u) << line;   // wrapped, never cut
    all += line + "\n";
  }
  EXPECT_NE(all.find("no answer on /dev/ttyS0: nothing came back (check the cable, the port"),
            std::string::npos) << all;
  EXPECT_NE(all.find("instrument's power)"), std::string::npos) << all;
  EXPECT_NE(all.find("    serial port; tried just now"), std::string::npos) << all;
  EXPECT_NE(all.find("  search the instrument's line settings on /dev/ttyS0"), std::string::npos)
      << all;
  EXPECT_EQ(all.find("likely cause"), std::string::npos) << all;

  // Characters that made no answer: the search is the likely cause, and comes chosen.
  silent.search_likely = true;
  c.show({port("/dev/ttyS0", true), port("/dev/ttyUSB0", true)}, silent);
  EXPECT_EQ(c.selected(), 3u);
  all.clear();
  for (const auto& [line, colour] : c.lines()) all += line + "\n";
  EXPECT_NE(all.find("> search the instrument's line settings on /dev/ttyS0"), std::string::npos)
      << all;
  EXPECT_NE(all.find("the likely cause"), std::string::npos) << all;
  c.key(false, 0x0D);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].search_line);
  EXPECT_FALSE(taken[0].simulated);
}

}  // namespace
