// The remembered settings: where the file is, what a file says, what is passed over, and a
// round trip through the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/remembered.h"
#include "host/settings_file.h"
#include "support/scratch_dir.h"

namespace {

using host::Settings;

TEST(SettingsFile, ThePathFollowsXdgConfigHomeElseHome) {
  EXPECT_EQ(host::settings_path("/x/conf", "/home/u"), "/x/conf/tdsview/settings");
  EXPECT_EQ(host::settings_path(nullptr, "/home/u"), "/home/u/.config/tdsview/settings");
  EXPECT_EQ(host::settings_path("", "/home/u"), "/home/u/.config/tdsview/settings");
  EXPECT_EQ(host::settings_path("relative", "/home/u"), "/home/u/.config/tdsview/settings");
  EXPECT_EQ(host::settings_path(nullptr, nullptr), "");
  EXPECT_EQ(host::settings_path(nullptr, "relative"), "");
}

TEST(SettingsFile, ValuesAreTakenAndWhatCannotBeIsNotedByLine) {
  std::vector<std::string> notes;
  const Settings s = host::parse_settings(
      "# a comment\n"
      "port = /dev/serial/by-id/usb-FTDI-if00-port0\n"
      "\n"
      "window=1000x700\n"
      "colours = 3\n"
      "colour = 2\n"
      "save_now_dir = /home/u/scope data\n"
      "just words\n"
      "port2 = x\n"
      "scale = 1\n"
      "save_dir = /home/u/old\n",
      &notes);
  EXPECT_EQ(s.port, "/dev/serial/by-id/usb-FTDI-if00-port0");
  EXPECT_EQ(s.window, (host::WindowSize{1000, 700, false}));
  EXPECT_FALSE(s.colours);
  EXPECT_EQ(s.save_now_dir, "/home/u/scope data");
  EXPECT_TRUE(s.outdated);
  const std::vector<std::string> want = {
      "settings line 5: bad colours '3' (1 or 2)",
      "settings line 6: unknown key 'colour'",
      "settings line 8: no '=' in 'just words'",
      "settings line 9: unknown key 'port2'",
      "settings line 10: 'scale' is no longer remembered (give --scale for a run); passed over",
      "settings line 11: 'save_dir' is no longer remembered (give --save for a run); passed over",
  };
  EXPECT_EQ(notes, want);

  struct Case {
    const char* text;
    bool taken;
  };
  for (const Case& c : std::vector<Case>{{"window = full", true}, {"window = 16384x1", true},
                                         {"window = 16385x700", false}, {"window = 0x700", false},
                                         {"window = 1000x", false}, {"window = 10x10x10", false},
                                         {"instrument = simulated", true}, {"instrument = x", false},
                                         {"port = a\x1b[2Jb", false}, {"port =", false},
                                         {"colours = 2\r", true}}) {
    notes.clear();
    const Settings t = host::parse_settings(c.text, &notes);
    EXPECT_EQ(notes.empty(), c.taken) << c.text;
    EXPECT_EQ(t != Settings{}, c.taken) << c.text;
  }
}

// What a run takes and leaves: the command line wins and is never kept, a choice in the
// window is.
TEST(RememberedSettings, OptionsAreForTheirRunAndChoicesInTheWindowAreKept) {
  Settings loaded;
  loaded.port = "/dev/ttyUSB0";
  loaded.window = host::WindowSize{1000, 700, false};
  host::Options o;
  o.scale = 1;
  o.save_dir = "/tmp/logged";
  host::apply_remembered(o, loaded);
  EXPECT_EQ(o.port, "/dev/ttyUSB0");
  EXPECT_EQ(o.port_from, host::PortFrom::kRemembered);
  EXPECT_EQ(o.scale, 1);
  // Nothing chosen: nothing changes, whatever the options were.
  EXPECT_EQ(host::to_remember(loaded, host::Chosen{}), loaded);

  host::Chosen c;
  c.simulated = true;
  c.colour_scheme = 2;
  c.window_known = true;   // back at the size it opens at by itself
  c.save_now_dir = "/home/u/reads";
  const Settings kept = host::to_remember(loaded, c);
  EXPECT_TRUE(kept.simulated);
  EXPECT_EQ(kept.colours, 2);
  EXPECT_FALSE(kept.window);
  EXPECT_EQ(kept.save_now_dir, "/home/u/reads");
  EXPECT_EQ(host::save_now_dir_of(host::Options{}, kept, "/home/u"), "/home/u/reads");
  EXPECT_EQ(host::save_now_dir_of(o, kept, "/home/u"), "/tmp/logged");
  // The simulated instrument chosen is taken next time, unless the command line names a port.
  host::Options next;
  host::apply_remembered(next, kept);
  EXPECT_TRUE(next.sim);
  host::Options given;
  given.port = "/dev/ttyS1";
  given.port_from = host::PortFrom::kOption;
  host::apply_remembered(given, kept);
  EXPECT_FALSE(given.sim);
  EXPECT_EQ(given.port, "/dev/ttyS1");
}

TEST(SettingsFile, WrittenAndReadBackInAFreshDirectory) {
  testing_pc::ScratchDir dir;
  const std::string path = dir.file("conf") + "/tdsview/settings";
  Settings s;
  s.port = "rfc2217://bench-server:2217";
  s.simulated = true;
  s.colours = 2;
  s.window = host::WindowSize{0, 0, true};
  s.save_now_dir = "/tmp/reads";
  std::string why;
  ASSERT_TRUE(host::write_settings(path, s, &why)) << why;
  std::vector<std::string> notes;
  EXPECT_EQ(host::read_settings(path, &notes), s);
  EXPECT_TRUE(notes.empty());
  // Written again with less, nothing of the old file is left.
  ASSERT_TRUE(host::write_settings(path, Settings{}, &why)) << why;
  EXPECT_EQ(host::read_settings(path, &notes), Settings{});
  std::remove(path.c_str());
  rmdir((dir.file("conf") + "/tdsview").c_str());
  rmdir(dir.file("conf").c_str());
}

TEST(SettingsFile, AMissingFileIsEmptyAndAFileThatIsNoneIsNoted) {
  testing_pc::ScratchDir dir;
  std::vector<std::string> notes;
  EXPECT_EQ(host::read_settings(dir.file("none"), &notes), Settings{});
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(host::read_settings(dir.file("fifo"), &notes), Settings{});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], dir.file("fifo") + ": not a regular file");
  notes.clear();
  std::ofstream(dir.file("big")) << std::string(70000, '#');
  EXPECT_EQ(host::read_settings(dir.file("big"), &notes), Settings{});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], dir.file("big") + ": larger than 64 KiB");
}

}  // namespace
