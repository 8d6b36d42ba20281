// The views in whole runs of tdsview with the built-in simulated instrument: a save in the
// spectrum view writes the spectrum of the instrument's sine beside the records, and a
// reference from a saved read comes back under the live trace and stays across reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/programs.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"

namespace {

using testing_records::parse_record_csv;
using testing_records::read_text_file;
using testing_records::sorted_names;

using testing_proc::run_virtual;

// The stamp of the one read saved in `dir`.
std::string only_stamp(const std::string& dir) {
  const std::regex png(R"((\d{8}-\d{6}-\d{3})\.png)");
  std::string stamp;
  std::smatch m;
  for (const std::string& n : sorted_names(dir))
    if (std::regex_match(n, m, png)) stamp = m[1].str();
  return stamp;
}

TEST(ViewsRun, ASaveInTheSpectrumViewWritesTheSpectrumOfTheSine) {
  testing_pc::ScratchDir scratch;
  const std::string dir = scratch.file("saved");
  const auto r = run_virtual({"--sim", "--save", dir, "--keys", "v idle 5 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string stamp = only_stamp(dir);
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{stamp + "-CH1.csv",
                                                          stamp + "-setup.txt",
                                                          stamp + "-spectrum.csv",
                                                          stamp + ".csv", stamp + ".png"}));
  const auto csv = parse_record_csv(read_text_file(dir + "/" + stamp + "-spectrum.csv"));
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(csv.fields.at("source"), "CH1");
  EXPECT_EQ(csv.fields.at("window"), "flat-top");
  EXPECT_EQ(csv.header, (std::vector<std::string>{"frequency_hz", "vrms_v", "dbv"}));
  ASSERT_EQ(csv.rows.size(), 1251u);   // 0 Hz to half the rate of 2500 samples in 5 ms
  EXPECT_EQ(csv.rows.back()[0], "250000");
  // The factory CH1: 1 kHz, 0.8 V peak.
  size_t peak = 1;
  for (size_t k = 1; k < csv.rows.size(); ++k)
    if (std::stod(csv.rows[k][1]) > std::stod(csv.rows[peak][1])) peak = k;
  const double bin = *csv.number("bin_hz");
  EXPECT_LE(std::fabs(std::stod(csv.rows[peak][0]) - 1000.0), bin);
  EXPECT_NEAR(std::stod(csv.rows[peak][2]), 20 * std::log10(0.8 / std::sqrt(2.0)), 0.5);
}

// F12 in the spectrum view saves the spectrum with the read; a read by key 5 alone brings no
// time base (the program asks for none), so the view says so and writes no spectrum.
TEST(ViewsRun, F12InTheSpectrumViewSavesTheSpectrumOfAReadWithItsTimeBase) {
  testing_pc::ScratchDir scratch;
  const std::string home = scratch.path();
  testing_proc::ViewerRun how;
  how.virtual_time = true;
  how.home = home;
  const std::string shot = scratch.file("view.png");
  auto r = testing_proc::run_viewer({"--sim", "--keys", "v 5 idle view:" + shot + " F12 0 idle F12 ESC"},
                                    how);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  testing_screen::Image img;
  ASSERT_TRUE(testing_screen::load_png(shot, &img));
  EXPECT_EQ(testing_screen::read_text(img, 72, 28, 18), "time base not read");
  std::vector<std::string> spectra;
  for (const std::string& n : sorted_names(home + "/tdsview"))
    if (n.find("-spectrum.csv") != std::string::npos) spectra.push_back(n);
  ASSERT_EQ(spectra.size(), 1u);
  const auto csv = parse_record_csv(read_text_file(home + "/tdsview/" + spectra[0]));
  EXPECT_EQ(csv.fields.at("peak_frequency_hz"), "1000");
}

TEST(ViewsRun, AReferenceComesBackFromASavedReadAndStaysAcrossReads) {
  testing_pc::ScratchDir scratch;
  const std::string dir = scratch.file("saved");
  auto r = run_virtual({"--sim", "--save", dir, "--keys", "5 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string stamp = only_stamp(dir);
  ASSERT_FALSE(stamp.empty());
  const auto saved = parse_record_csv(read_text_file(dir + "/" + stamp + "-CH1.csv"));
  std::vector<int> levels;
  for (const auto& row : saved.rows) levels.push_back(std::stoi(row[2]));
  ASSERT_EQ(levels.size(), 2500u);

  // Live CH1 two divisions lower now, so the reference shows on its own.
  const std::string scenario = scratch.file("lower.scn");
  std::ofstream(scenario) << "ch1.position = 0.5\n";
  const std::string shot = scratch.file("view.png");
  r = run_virtual({"--scenario", scenario, "--ref", dir + "/" + stamp, "--keys",
                  "5 idle 5 idle view:" + shot + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  testing_screen::Image img;
  std::string why;
  ASSERT_TRUE(testing_screen::load_png(shot, &img, &why)) << why;
  // CH1's yellow halfway to the black plane.
  const uint32_t dim = 0x7F7F2A;
  int on_ref = 0, elsewhere = 0;
  for (int j = 24; j < 250; ++j) {   // right of the name "R1" at the trace's start
    // Column j holds samples 10j to 10j + 9 and the step from the one before.
    int lo = levels[size_t(std::max(10 * j - 1, 0))], hi = lo;
    for (int i = 10 * j; i < 10 * j + 10; ++i) lo = std::min(lo, levels[size_t(i)]), hi = std::max(hi, levels[size_t(i)]);
    for (int y = 8; y <= 258; ++y) {
      if (img.at(12 + j, y) != dim) continue;
      if (133 - y >= lo && 133 - y <= hi) ++on_ref; else ++elsewhere;
    }
  }
  EXPECT_GE(on_ref, 250);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(testing_screen::read_text(img, 267, 320, 26), "R1 CH1 " + stamp);
  // Its own scale and position, which the live channel's no longer share.
  EXPECT_EQ(testing_screen::read_text(img, 267, 330, 25), "   1.00V/div pos 2.50 div");

  // A saved read that is not there is a bad option.
  r = run_virtual({"--sim", "--ref", scratch.file("none"), "--keys", "ESC"});
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_NE(r.err.find("--ref"), std::string::npos) << r.err;
}

}  // namespace
