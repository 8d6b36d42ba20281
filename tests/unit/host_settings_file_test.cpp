// The remembered settings: where the file is, what a file says, what is passed over, and a
// round trip through the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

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
      "scale=fit\n"
      "colours = 3\n"
      "colour = 2\n"
      "save_dir = /home/u/scope data\n"
      "just words\n"
      "port2 = x\n",
      &notes);
  EXPECT_EQ(s.port, "/dev/serial/by-id/usb-FTDI-if00-port0");
  EXPECT_EQ(s.scale, -1);
  EXPECT_FALSE(s.colours);
  EXPECT_EQ(s.save_dir, "/home/u/scope data");
  const std::vector<std::string> want = {
      "settings line 5: bad colours '3' (1 or 2)",
      "settings line 6: unknown key 'colour'",
      "settings line 8: no '=' in 'just words'",
      "settings line 9: unknown key 'port2'",
  };
  EXPECT_EQ(notes, want);

  struct Case {
    const char* text;
    bool taken;
  };
  for (const Case& c : std::vector<Case>{{"scale = 16", true}, {"scale = 17", false},
                                         {"scale = 0", false}, {"scale = 2x", false},
                                         {"port = a\x1b[2Jb", false}, {"port =", false},
                                         {"colours = 2\r", true}}) {
    notes.clear();
    const Settings t = host::parse_settings(c.text, &notes);
    EXPECT_EQ(notes.empty(), c.taken) << c.text;
    EXPECT_EQ(t != Settings{}, c.taken) << c.text;
  }
}

TEST(SettingsFile, WrittenAndReadBackInAFreshDirectory) {
  testing_pc::ScratchDir dir;
  const std::string path = dir.file("conf") + "/tdsview/settings";
  Settings s;
  s.port = "rfc2217://bench-server:2217";
  s.scale = 2;
  s.colours = 2;
  s.save_dir = "/tmp/reads";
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
