// The window's title while the viewer works, under Xvfb: the detection, the channel being
// read with the share of its block, and the picture last saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/programs.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/x_server.h"
#include "support/xdotool.h"

namespace {

using testing_proc::xdotool;

const std::string kDash = " - ";

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(ExportWindowTitle, ShowsTheReadingAndTheFileSaved) {
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no xdotool";
  testing_pc::XServer x;
  std::string why;
  if (!x.start(&why)) GTEST_SKIP() << why;
  testing_pc::ScratchDir dir;
  testing_proc::ViewerRun window;
  window.headless = false;
  window.display = true;
  const auto started = testing_proc::start_viewer(
      {"--sim", "--scale", "1", "--save", dir.path(), "--keys", "idle 0 idle"}, window);
  testing_proc::Background& view = *started;
  const std::string id = first_line(xdotool({"search", "--sync", "--name", "tdsview"}).out);
  ASSERT_FALSE(id.empty());

  // Every title seen until the save is announced (four blocks take about 5 s).
  std::vector<std::string> titles;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string t = first_line(xdotool({"getwindowname", id}).out);
    if (titles.empty() || titles.back() != t) titles.push_back(t);
    if (t.find("saved") != std::string::npos) break;
    usleep(20000);
  }
  xdotool({"key", "Escape"});
  EXPECT_EQ(view.wait(20).exit_code, 0);

  std::string seen;
  for (const std::string& t : titles) seen += "\n  " + t;
  std::set<std::string> reading_channels;
  int percents = 0;
  for (const std::string& t : titles) {
    const std::string lead = "tdsview" + kDash + "reading CH";
    if (t.rfind(lead, 0) != 0) continue;
    reading_channels.insert(t.substr(lead.size(), 1));
    ++percents;
  }
  EXPECT_EQ(reading_channels, (std::set<std::string>{"1", "2", "3", "4"})) << seen;
  EXPECT_GE(percents, 8) << seen;   // the share grows while a block comes in

  const std::vector<std::string> files = testing_records::sorted_names(dir.path());
  ASSERT_EQ(files.size(), 7u);   // the channels' CSVs, the setup, the read's CSV, the screen
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), "tdsview" + kDash + "saved " + files[6]) << seen;
}

}  // namespace
