// The viewer in virtual time (TDSVIEW_VIRTUAL_TIME=1), the tests' seam: a headless run on
// the simulated instrument gives what the same run gives in real time, its reads stamped as
// far apart as the reads took on its clock; nothing else may run on that clock.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

namespace {

using testing_records::read_text_file;
using testing_records::sorted_names;

// A channel's file without the lines that say when it was read (the setup file's name is
// made of that time too).
std::string without_time(const std::string& path) {
  const std::string text = read_text_file(path);
  return std::regex_replace(text, std::regex("# (read_at|setup_file),[^\n]*\n"), "");
}

TEST(VirtualTime, ARunGivesTheSameScreenAndRecordsAsInRealTime) {
  testing_pc::ScratchDir real, virt;
  const std::string keys = "idle 0 idle shot:";
  const auto a = testing_proc::run_viewer(
      {"--sim", "--save", real.file("d"), "--keys", keys + real.file("s.png") + " ESC"});
  const auto b = testing_proc::run_virtual(
      {"--sim", "--save", virt.file("d"), "--keys", keys + virt.file("s.png") + " ESC"});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(read_text_file(real.file("s.png")), read_text_file(virt.file("s.png")));
  std::vector<std::string> ra, rb;
  for (const std::string& n : sorted_names(real.file("d")))
    if (testing_records::is_channel_csv(n)) ra.push_back(without_time(real.file("d/" + n)));
  for (const std::string& n : sorted_names(virt.file("d")))
    if (testing_records::is_channel_csv(n)) rb.push_back(without_time(virt.file("d/" + n)));
  ASSERT_EQ(ra.size(), 4u);
  EXPECT_EQ(ra, rb);
}

// Two reads of four channels, about 6 s each on the line: their stamps lie that far apart,
// though the run takes a small part of that.
TEST(VirtualTime, ReadsAreStampedByTheVirtualClock) {
  testing_pc::ScratchDir dir;
  const auto r = testing_proc::run_virtual({"--sim", "--repeat", "2", "--save", dir.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<double> seconds;   // of the day, from the stamps 20270103-065045-262.png
  const std::regex png(R"(\d{8}-(\d\d)(\d\d)(\d\d)-(\d{3})\.png)");
  std::smatch m;
  for (const std::string& n : sorted_names(dir.path()))
    if (std::regex_match(n, m, png))
      seconds.push_back(std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]) +
                        std::stoi(m[4]) / 1000.0);
  ASSERT_EQ(seconds.size(), 2u) << r.out;
  double apart = seconds[1] - seconds[0];
  if (apart < 0) apart += 86400;   // across midnight
  EXPECT_GT(apart, 5.0) << r.out;
  EXPECT_LT(apart, 7.0) << r.out;
}

// A window, a serial device or a server keeps real time: the seam refuses them.
TEST(VirtualTime, OnlyAHeadlessRunOnTheSimulatedInstrument) {
  testing_pc::ScratchDir dir;
  testing_proc::ViewerRun window;
  window.virtual_time = true;
  window.headless = false;
  const std::vector<std::vector<std::string>> refused = {
      {"--headless", "--port", dir.file("none"), "--keys", "A"},
      {"--sim", "--keys", "ESC"},
  };
  for (const auto& args : refused) {
    const auto r = testing_proc::run_viewer(args, window);
    EXPECT_EQ(r.exit_code, 64) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("TDSVIEW_VIRTUAL_TIME is for a headless run on the simulated instrument"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
