// The files the programs read (scenarios, saved reads, recordings): what is not a regular
// file is refused at once, never waited on; a file larger than allowed is refused before it
// is read; every refusal names the file and the reason; a read whose save was cut is
// refused as cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/file_access.h"
#include "formats/csv_text.h"
#include "formats/file_names.h"
#include "sim/recording.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"
#include "support/scratch_dir.h"

namespace {

TEST(FileAccess, WhatIsNotASmallRegularFileIsRefusedWithItsReason) {
  testing_pc::ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.file("dir").c_str(), 0700), 0);
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  std::ofstream(dir.file("small")) << "abc";
  {
    std::ofstream big(dir.file("big"));
    big << std::string(2000, 'x');
  }
  const struct {
    std::string path;
    const char* reason;   // nullptr: read
  } cases[] = {
      {dir.file("small"), nullptr},
      {dir.file("missing"), "No such file or directory"},
      {dir.file("fifo"), "not a regular file"},   // a FIFO without a writer: never waited on
      {"/dev/zero", "not a regular file"},
      {dir.file("dir"), "Is a directory"},
      {dir.file("loop"), "Too many levels of symbolic links"},
      {dir.file("big"), "too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text, why;
    const bool ok = base::read_small_file(c.path, 1000, "too large", &text, &why);
    EXPECT_EQ(ok, c.reason == nullptr) << why;
    if (c.reason) {
      EXPECT_EQ(why, c.path + ": " + c.reason);
    } else {
      EXPECT_EQ(text, "abc");
    }
  }
  // The readers say the same.
  for (const std::string& p : {dir.file("fifo"), dir.file("loop")}) {
    EXPECT_THROW(sim::load_recording(p), sim::ScenarioError);
    EXPECT_THROW(sim::load_scenario_file(p), sim::ScenarioError);
  }
  try {
    sim::Scenario s;
    sim::apply_saved_read(s, dir.file("loop"));
    ADD_FAILURE() << "a loop of links taken for a saved read";
  } catch (const formats::SavedReadError& e) {
    EXPECT_EQ(std::string(e.what()), dir.file("loop") + ": Too many levels of symbolic links");
  }
}

}  // namespace

namespace {

// A read whose save was cut between its renames (SIGKILL, a power loss) still has its
// marker: opened, it is refused as cut, whichever of its files names it; without the
// marker the same files are a read.
TEST(SavedReadSets, AReadWhoseSaveWasCutIsRefusedAsCut) {
  testing_pc::ScratchDir dir;
  records::ChannelRecord r;
  r.levels.assign(records::kRecordLength, 5);
  const std::string stamp = dir.file("20260101-000000-000");
  std::ofstream(stamp + "-CH1.csv") << formats::csv_text(r);
  std::ofstream(formats::incomplete_marker(stamp)) << "";
  for (const std::string& path : {dir.path(), stamp, stamp + "-CH1.csv"}) {
    SCOPED_TRACE(path);
    sim::Scenario s;
    try {
      sim::apply_saved_read(s, path);
      ADD_FAILURE() << "a cut read taken";
    } catch (const formats::SavedReadError& e) {
      EXPECT_NE(std::string(e.what()).find("the save of this read was cut"), std::string::npos)
          << e.what();
    }
  }
  ASSERT_EQ(unlink(formats::incomplete_marker(stamp).c_str()), 0);
  sim::Scenario s;
  sim::apply_saved_read(s, dir.path());
  EXPECT_TRUE(s.channel[0].on);
  EXPECT_EQ(s.channel[0].saved[0], 5);
}

}  // namespace
