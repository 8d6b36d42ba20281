// Both writers of the viewer against the targets and faults a lab meets: the recorder
// (--record) and the saved reads (--save) on /dev/full, a FIFO, a disk that fills up during
// the run and a signal between the renames of a read's files. A failure is said once and ends
// the run with 73; what was written stays whole: a recording ends at a line boundary and
// replays, a read is saved whole or not at all, or told as cut where SIGKILL cut it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/small_tmpfs.h"

namespace {

using testing_records::read_text_file;
using testing_records::sorted_names;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(WriterFaults, TheRecorderOnTargetsThatCannotTakeIt) {
  testing_pc::ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  testing_pc::SmallTmpfs small(dir.file("small"), "size=16k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.why();
  const struct {
    const char* name;
    std::string path;
    std::string said;
  } cases[] = {
      {"device", "/dev/full", "cannot write /dev/full: not a regular file"},
      {"fifo", dir.file("fifo"), "fifo: not a regular file"},    // refused, not waited on
      {"full disk", small.path() + "/s.rec",
       "cannot write " + small.path() + "/s.rec: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = testing_proc::run_virtual(
        {"--sim", "--record", c.path, "--keys", "idle 0 idle ESC"}, 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 73);
    EXPECT_EQ(count_of(r.err, c.said), 1u) << r.err;
  }
  struct stat st {};
  ASSERT_EQ(stat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // What fitted ends with a whole line, and replays without a cut.
  const std::string kept = read_text_file(small.path() + "/s.rec");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), '\n');
  const auto replay = testing_proc::run_sim({"--replay", small.path() + "/s.rec", "--check"}, 30);
  EXPECT_EQ(replay.exit_code, 0);
  EXPECT_EQ(replay.err, "");
}

// Reads saved until the disk is full: each stamp in the folder is a whole set (four
// channels, the read's CSV, the instrument's setup and the picture), no temporary file or
// marker is left, the failure is said.
TEST(WriterFaults, SavedReadsOnADiskThatFillsUpAreWholeOrAbsent) {
  testing_pc::ScratchDir dir;
  testing_pc::SmallTmpfs small(dir.file("small"), "size=900k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.why();
  const auto r = testing_proc::run_virtual({"--sim", "--save", small.path(), "--repeat", "6"}, 300);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 73) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  std::map<std::string, int> per_stamp;
  for (const std::string& n : sorted_names(small.path())) {
    EXPECT_NE(n[0], '.') << "a temporary left: " << n;
    if (n.rfind("trend-", 0) == 0) continue;   // the run's trend file, not a read's
    EXPECT_EQ(n.find(".incomplete"), std::string::npos) << n;
    ++per_stamp[n.substr(0, 19)];
  }
  EXPECT_FALSE(per_stamp.empty());
  for (const auto& [stamp, files] : per_stamp) EXPECT_EQ(files, 7) << stamp;
}

// A read's file: neither hidden (a temporary) nor the run's trend file.
bool read_file_name(const std::string& n) { return n[0] != '.' && n.rfind("trend-", 0) != 0; }

// The names of a folder's files, each with its read's stamp cut off ("-CH1.csv", ".png",
// ".incomplete"); hidden ones (temporaries) and the trend file left out.
std::multiset<std::string> tails_of(const std::string& dir) {
  std::multiset<std::string> tails;
  for (const std::string& n : sorted_names(dir))
    if (read_file_name(n)) tails.insert(n.size() < 19 ? n : n.substr(19));
  return tails;
}

size_t hidden_in(const std::string& dir) {
  size_t hidden = 0;
  for (const std::string& n : sorted_names(dir)) hidden += n[0] == '.';
  return hidden;
}

std::set<std::string> stamps_of(const std::string& dir) {
  std::set<std::string> stamps;
  for (const std::string& n : sorted_names(dir))
    if (read_file_name(n)) stamps.insert(n.substr(0, 19));
  return stamps;
}

// A live viewer saving a read meets a signal after the first of the read's files is renamed
// into place (it says so, and waits there, with TDSVIEW_PAUSE_BETWEEN_RENAMES). A signal it
// holds waits until the whole set is in place, then takes effect: the folder holds what an
// undisturbed save writes, and --open takes it. SIGKILL leaves a cut set that --open refuses
// as cut; the next save into the folder removes the killed run's temporaries.
TEST(WriterFaults, ASignalBetweenTheRenamesOfASaveLeavesTheWholeSetOrOneToldAsCut) {
  testing_pc::ScratchDir dir;
  // CH1 alone on, so that each read is short: its CSV and the picture are the set.
  const std::string scenario = dir.file("ch1.scenario");
  ASSERT_TRUE(reliability::write_ch1_alone_scenario(scenario));
  const std::vector<std::string> one_read = {"--keys", "idle 0 idle ESC"};
  const std::vector<std::string> logger = {"--repeat", "3"};
  const auto save_args = [&scenario](const std::string& into, const std::vector<std::string>& how) {
    std::vector<std::string> a = {"--scenario", scenario, "--save", into};
    a.insert(a.end(), how.begin(), how.end());
    return a;
  };
  // What one undisturbed save writes, whatever the formats are.
  const auto ref = testing_proc::run_virtual(save_args(dir.file("undisturbed"), one_read), 120);
  ASSERT_EQ(ref.exit_code, 0) << ref.err;
  const std::multiset<std::string> whole = tails_of(dir.file("undisturbed"));
  ASSERT_GE(whole.size(), 2u) << "a set of one file has no renames between";

  const struct {
    const char* name;
    int sig;
    std::vector<std::string> how;
    int exit_code;   // -1: ended by `sig` itself
  } cases[] = {
      {"SIGTERM, one read", SIGTERM, one_read, -1},
      {"SIGINT, one read", SIGINT, one_read, -1},
      {"SIGHUP, one read", SIGHUP, one_read, -1},
      {"SIGTERM, the logger", SIGTERM, logger, 0},   // it ends between reads
      {"SIGINT, the logger", SIGINT, logger, 0},
      {"SIGKILL, one read", SIGKILL, one_read, -1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string into = dir.file("save" + std::to_string(n++));
    testing_proc::ViewerRun o;
    o.virtual_time = true;
    o.env.push_back("TDSVIEW_PAUSE_BETWEEN_RENAMES=1");
    o.err_file = dir.file("err" + std::to_string(n));
    const auto started = testing_proc::start_viewer(save_args(into, c.how), o);
    testing_proc::Background& viewer = *started;
    std::string line;
    do line = viewer.read_line(120);
    while (!line.empty() && line != "tdsview: paused between renames");
    ASSERT_FALSE(line.empty()) << "no save paused between its renames: "
                               << read_text_file(o.err_file);
    ASSERT_EQ(kill(viewer.pid(), c.sig), 0);
    const auto r = viewer.wait(120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.exit_code) << read_text_file(o.err_file);
    if (c.exit_code < 0) {
      EXPECT_EQ(r.signal, c.sig);
    }
    const auto open = testing_proc::run_virtual({"--open", into, "--keys", "idle"}, 90);
    if (c.sig != SIGKILL) {
      EXPECT_EQ(tails_of(into), whole);
      EXPECT_EQ(hidden_in(into), 0u);
      EXPECT_EQ(stamps_of(into).size(), 1u);
      EXPECT_EQ(open.exit_code, 0) << open.err;
      continue;
    }
    // Cut: the first file in place, the others still temporaries, the marker beside them.
    const std::multiset<std::string> cut = tails_of(into);
    EXPECT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut.count(".incomplete"), 1u);
    EXPECT_EQ(hidden_in(into), whole.size() - 1);
    EXPECT_NE(open.exit_code, 0);
    EXPECT_NE(open.err.find("was cut before all its files were in place"), std::string::npos)
        << open.err;
    ASSERT_EQ(stamps_of(into).size(), 1u);
    const std::string cut_stamp = *stamps_of(into).begin();
    // The next save: a whole set beside the cut one, the killed run's temporaries gone.
    const auto next = testing_proc::run_virtual(save_args(into, one_read), 120);
    EXPECT_EQ(next.exit_code, 0) << next.err;
    std::multiset<std::string> after = whole;
    after.insert(cut.begin(), cut.end());
    EXPECT_EQ(tails_of(into), after) << "a file of the cut set gone";
    EXPECT_EQ(hidden_in(into), 0u) << "a temporary left";
    EXPECT_EQ(stamps_of(into).size(), 2u);
    const auto latest = testing_proc::run_virtual({"--open", into, "--keys", "idle"}, 90);
    EXPECT_EQ(latest.exit_code, 0) << latest.err;
    const auto again =
        testing_proc::run_virtual({"--open", into + "/" + cut_stamp, "--keys", "idle"}, 90);
    EXPECT_NE(again.exit_code, 0);
    EXPECT_NE(again.err.find("was cut"), std::string::npos) << again.err;
  }
}

}  // namespace

// The logger on a disk that is full: the first save that finds no room is said once, on
// stderr, as the end of saving; later reads save nothing, even once room is made again,
// and their lines on stdout say why; nothing partial is left under any name.
TEST(WriterFaults, TheLoggerStopsSavingOnceTheDiskIsFull) {
  testing_pc::ScratchDir dir;
  // Room for one read of one channel (its CSV of about 56 kB and the picture), not two.
  testing_pc::SmallTmpfs small(dir.file("small"), "size=100k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.why();
  const std::string scenario = dir.file("one.scn"), err = dir.file("err");
  {
    FILE* f = std::fopen(scenario.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ch2.on = off\nch3.on = off\nch4.on = off\n", f);
    std::fclose(f);
  }
  // In real time: the room made after the failure must come before the next reads.
  testing_proc::ViewerRun o;
  o.timeout_s = 180;
  o.err_file = err;
  const auto started = testing_proc::start_viewer({"--scenario", scenario, "--save", small.path(),
                                                   "--save-format", "channel-csv,screen", "--repeat",
                                                   "4"},
                                                  o);
  testing_proc::Background& logger = *started;
  std::vector<std::string> lines;
  for (std::string l; lines.size() < 4 && !(l = logger.read_line(90)).empty();) {
    lines.push_back(l);
    // Room again once saving has failed: a save that still tried would now work.
    if (l.find("not saved:") != std::string::npos)
      for (const std::string& n : sorted_names(small.path()))
        std::remove((small.path() + "/" + n).c_str());
  }
  const testing_proc::Result r = logger.wait(90);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 73);
  std::string seen;
  for (const std::string& l : lines) seen += "\n  " + l;
  ASSERT_EQ(lines.size(), 4u) << seen;
  EXPECT_NE(lines[0].find(", saved "), std::string::npos) << seen;
  EXPECT_NE(lines[1].find("not saved: " + small.path() + "/"), std::string::npos) << seen;
  EXPECT_NE(lines[1].find(": No space left on device; saving stopped"), std::string::npos) << seen;
  for (size_t i = 2; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find("not saved: saving stopped: No space left on device"), std::string::npos)
        << seen;
  const std::string said = read_text_file(err);
  EXPECT_EQ(count_of(said, "\n"), 1u) << said;
  EXPECT_NE(said.find("tdsview: cannot write " + small.path() + "/"), std::string::npos) << said;
  EXPECT_NE(said.find(": No space left on device; saving stopped\n"), std::string::npos) << said;
  // Nothing written after the failure: no read of later, no temporary, no marker.
  const std::vector<std::string> left = sorted_names(small.path());
  EXPECT_TRUE(left.empty()) << left.front();
}
