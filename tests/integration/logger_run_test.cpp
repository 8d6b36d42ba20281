// The logger over a run whose CH1 frequency steps from 1 kHz to 2 kHz at the fifth read (the
// simulator's step.after, the instrument stopped so that each single sequence is the next
// acquisition): the trend file's rows as pandas reads them, a --save-when condition that
// saves only the reads after the step and the --keep-before reads before them, limits that
// fail those reads and the run's exit code, the statistics page, and a stopped instrument
// whose one acquisition is counted once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/run_report.h"
#include "reliability_viewer.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"

namespace {

using testing_records::sorted_names;

const std::string kTrendChecker =
    std::string(TDS_SOURCE_DIR) + "/tests/interop/check_trend_file.py";

// CH1 alone (a read takes a second and a half), stopped at power-on, stepping at acquisition 5.
std::string write_step_scenario(const testing_pc::ScratchDir& dir, const std::string& extra = "") {
  const std::string path = dir.file("step.scn");
  std::ofstream(path) << "ch2.on = off\nch3.on = off\nch4.on = off\nacquire.state = stop\n"
                         "step.after = 5\nch1.step_frequency = 2000\n"
                      << extra;
  return path;
}

// tdssim on a pty in real time; the simulated instrument in the viewer in virtual time.
testing_proc::Result viewer(const std::vector<std::string>& args) {
  return testing_proc::run_viewer(args, 240);
}
testing_proc::Result simulated(const std::vector<std::string>& args) {
  return testing_proc::run_virtual(args, 240);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The one trend file in `dir`, as check_trend_file.py prints it through pandas.
std::vector<std::string> trend_rows(const std::string& dir) {
  std::vector<std::string> trends;
  for (const std::string& n : sorted_names(dir))
    if (n.rfind("trend-", 0) == 0) trends.push_back(dir + "/" + n);
  EXPECT_EQ(trends.size(), 1u);
  if (trends.empty()) return {};
  testing_proc::Options o;
  o.timeout_s = 120;
  const auto r = testing_proc::run({"/usr/bin/python3", kTrendChecker, trends[0]}, o);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return lines_of(r.out);
}

// The read stamps saved in `dir` (every file of a save shares one).
std::vector<std::string> saved_stamps(const std::string& dir) {
  std::vector<std::string> stamps;
  for (const std::string& n : sorted_names(dir))
    if (n.size() == 23 && n.compare(19, 4, ".png") == 0) stamps.push_back(n.substr(0, 19));
  return stamps;
}

TEST(LoggerRun, AConditionSavesTheReadsAfterTheStepWithTheOnesKeptBeforeAndTheTrendSaysSo) {
  testing_pc::ScratchDir files, saves;
  reliability::SimOnPty sim({"--scenario", write_step_scenario(files)});
  const auto r = viewer({"--port", sim.port(), "--single", "--repeat", "7", "--save", saves.path(),
                         "--save-when", "CH1.freq > 1.5k", "--keep-before", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> want = {
      "names tdsview trend|run began|instrument|save when|keep before",
      "1 1000 - - 0 1", "2 1000 - - 0 1", "3 1000 - - 4 1", "4 1000 - - 4 1",
      "5 2000 met - 4 1", "6 2000 met - 4 1", "7 2000 met - 4 1"};
  EXPECT_EQ(trend_rows(saves.path()), want);
  EXPECT_EQ(saved_stamps(saves.path()).size(), 5u);
  // The stdout line of each read says what became of it and which condition was met.
  const auto out = lines_of(r.out);
  ASSERT_EQ(out.size(), 7u) << r.out;
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NE(out[i].find("not saved: --save-when not met"), std::string::npos) << out[i];
  EXPECT_NE(out[4].find("; met CH1.freq > 1.5k (2.00kHz); kept read "), std::string::npos) << out[4];
  for (size_t i = 4; i < 7; ++i)
    EXPECT_NE(out[i].find(", saved "), std::string::npos) << out[i];
}

TEST(LoggerRun, LimitsFailTheReadsAfterTheStepSaveThemAndEndTheRunWithItsCode) {
  testing_pc::ScratchDir files, saves;
  const std::string limits = files.file("limits");
  std::ofstream(limits) << "# CH1 at 1 kHz\nCH1.freq 900 1.1k\nCH1.vpp - 2\n";
  const std::string scenario = write_step_scenario(files);
  const auto r = simulated({"--scenario", scenario, "--single", "--repeat", "6", "--save",
                         saves.path(), "--limits", limits});
  EXPECT_EQ(r.exit_code, host::kExitReadFailed) << r.err;
  const std::vector<std::string> want = {"names tdsview trend|run began|instrument|limits",
                                         "1 1000 - pass 0 1", "2 1000 - pass 0 1",
                                         "3 1000 - pass 0 1", "4 1000 - pass 0 1",
                                         "5 2000 - fail 4 1", "6 2000 - fail 4 1"};
  EXPECT_EQ(trend_rows(saves.path()), want);
  EXPECT_EQ(saved_stamps(saves.path()).size(), 2u);
  EXPECT_NE(r.out.find("failed: CH1.freq 2.00kHz above 1.10kHz"), std::string::npos) << r.out;
  // Every read within the limits: a clean end. Without --save the verdict still sets the code.
  const auto passing = simulated({"--scenario", scenario, "--single", "--repeat", "3", "--limits", limits});
  EXPECT_EQ(passing.exit_code, 0) << passing.err;
  const auto unsaved = simulated({"--scenario", scenario, "--single", "--repeat", "5", "--limits", limits});
  EXPECT_EQ(unsaved.exit_code, host::kExitReadFailed) << unsaved.err;
}

TEST(LoggerRun, TheStatisticsPageCountsTheReadsAcrossTheStep) {
  testing_pc::ScratchDir files, shots;
  const std::string view = shots.file("stats.png");
  const auto r = simulated({"--scenario", write_step_scenario(files), "--single", "--keys",
                         "J 0 idle 0 idle 0 idle 0 idle 0 idle 0 idle view:" + view +
                             " L view:" + shots.file("reset.png") + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  testing_screen::Image img;
  std::string why;
  ASSERT_TRUE(testing_screen::load_png(view, &img, &why)) << why;
  const auto row = [&img](int n) { return testing_screen::read_text(img, 0, 480 + 3 + n * 10, 80); };
  EXPECT_NE(row(2).find("page statistics"), std::string::npos) << row(2);
  EXPECT_NE(row(4).find("Freq, 6 reads"), std::string::npos) << row(4);
  // Four reads at 1 kHz, two at 2 kHz: the mean 1.33 kHz, the deviation 516 Hz.
  EXPECT_EQ(row(5).substr(0, 54), "CH1 6         1.00kHz   2.00kHz   1.33kHz   516Hz     ") << row(5);
  ASSERT_TRUE(testing_screen::load_png(shots.file("reset.png"), &img, &why)) << why;
  EXPECT_NE(row(4).find("Freq, 0 reads"), std::string::npos) << row(4);
}

TEST(LoggerRun, AStoppedInstrumentsOneAcquisitionIsCountedOnce) {
  // Held by nobody: the instrument stays stopped, and every read shows its one acquisition.
  testing_pc::ScratchDir files, saves;
  const std::string view = files.file("stats.png");
  const auto r = viewer({"--scenario", write_step_scenario(files), "--save", saves.path(),
                         "--save-when", "CH1.freq.count > 1", "--keys",
                         "J 0 idle W idle W idle view:" + view + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  testing_screen::Image img;
  std::string why;
  ASSERT_TRUE(testing_screen::load_png(view, &img, &why)) << why;
  const std::string head = testing_screen::read_text(img, 0, 480 + 3 + 4 * 10, 80);
  EXPECT_NE(head.find("Freq, 1 read "), std::string::npos) << head;
  EXPECT_TRUE(saved_stamps(saves.path()).empty());
}

TEST(LoggerRun, EveryF5RunWhileSavingWritesATrendFileOfItsOwn) {
  // With --interval 3 the line is quiet between reads, so that idle lets F5 turn them off
  // after the first; the read of 0 between the runs is saved but in no run's trend.
  testing_pc::ScratchDir files, saves;
  const auto r = viewer({"--scenario", write_step_scenario(files), "--single", "--interval", "3",
                         "--save", saves.path(), "--keys",
                         "F5 idle F5 idle 0 idle F5 idle F5 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> trends;
  for (const std::string& n : sorted_names(saves.path()))
    if (n.rfind("trend-", 0) == 0) trends.push_back(saves.file(n));
  ASSERT_EQ(trends.size(), 2u);
  size_t rows = 0;
  for (const std::string& t : trends) {
    const auto lines = lines_of(testing_records::read_text_file(t));
    size_t in_file = 0;
    for (const std::string& l : lines)
      if (!l.empty() && l[0] != '#' && l.rfind("time,", 0) != 0) {
        EXPECT_EQ(l.substr(24, 2), std::to_string(++in_file) + ",") << l;   // numbered from 1
      }
    EXPECT_GE(in_file, 1u) << t;
    rows += in_file;
  }
  EXPECT_EQ(saved_stamps(saves.path()).size(), rows + 1);
}

TEST(LoggerRun, OptionsItCannotTakeAreNamedWithTheirReason) {
  testing_pc::ScratchDir files;
  const std::string limits = files.file("limits");
  std::ofstream(limits) << "CH1.freq 900\n";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--save", files.path(), "--save-when", "CH1.freq >> 1"},
       "option '--save-when': position 11: expected a number, found '>'"},
      {{"--save-when", "CH1.freq > 1"}, "--save-when needs --save"},
      {{"--save", files.path(), "--keep-before", "3"}, "--keep-before needs --save-when, --limits or --mask"},
      {{"--mask", limits}, "--mask needs --tolerance VOLTS,SECONDS"},
      {{"--limits", limits}, "--limits " + limits + ": line 1: position 13: expected a number, found the end (the high bound, or -)"},
      {{"--mask", limits, "--tolerance", "0.1,1u"}, "--mask " + limits + ": "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--sim", "--repeat", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = viewer(args);
    EXPECT_EQ(r.exit_code, 64) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
