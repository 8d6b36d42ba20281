// Both writers of the viewer against the targets and faults a lab meets: the recorder
// (--record) and the saved reads (--save) on /dev/full, a FIFO and a disk that fills up
// during the run. A failure is said once and ends the run with 73; what was written stays
// whole: a recording ends at a line boundary and replays, a read is saved whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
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
    const auto r = reliability::run_headless(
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
  testing_proc::Options o = reliability::quiet_env(30);
  const auto replay = testing_proc::run({TDSSIM_BIN, "--replay", small.path() + "/s.rec", "--check"}, o);
  EXPECT_EQ(replay.exit_code, 0);
  EXPECT_EQ(replay.err, "");
}

// Reads saved until the disk is full: each stamp in the folder is a whole set (four
// channels, the read's CSV and the picture), no temporary file or marker is left, the failure is said.
TEST(WriterFaults, SavedReadsOnADiskThatFillsUpAreWholeOrAbsent) {
  testing_pc::ScratchDir dir;
  testing_pc::SmallTmpfs small(dir.file("small"), "size=900k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.why();
  const auto r = reliability::run_headless({"--sim", "--save", small.path(), "--repeat", "6"}, 300);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 73) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  std::map<std::string, int> per_stamp;
  for (const std::string& n : sorted_names(small.path())) {
    EXPECT_NE(n[0], '.') << "a temporary left: " << n;
    EXPECT_EQ(n.find(".incomplete"), std::string::npos) << n;
    ++per_stamp[n.substr(0, 19)];
  }
  EXPECT_FALSE(per_stamp.empty());
  for (const auto& [stamp, files] : per_stamp) EXPECT_EQ(files, 6) << stamp;   // and the read's CSV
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
  testing_proc::Options o = reliability::quiet_env(180);
  o.unset_env.push_back("DISPLAY");
  o.err_file = err;
  testing_proc::Background logger({TDSVIEW_BIN, "--headless", "--scenario", scenario, "--save",
                                   small.path(), "--save-format", "channel-csv,screen",
                                   "--repeat", "4"},
                                  o);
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
