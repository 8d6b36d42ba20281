// Keys during a read do what the key help says: SPACE stops the whole read, another key the
// wait in progress (the rest of a reply it cut never stands in front of the next), ESC in a
// read or under continuous reads ends the run, and no key waits for a line that never goes
// quiet.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

namespace {

using testing_proc::Result;

std::string scenario(const testing_pc::ScratchDir& dir, const std::string& text) {
  const std::string path = dir.file("s.scn");
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return path;
}

std::string endless() { return std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/endless.scn"; }

// Blocks that take 11 s each (4 ms after every byte), so that a key a few seconds into the
// read comes while CH1's block comes in, and the reads' replies as usual.
const char kSlowBlocks[] = "fault.byte_gap_ms = 4\nfault.scope = curve\n";

struct Saved {
  std::vector<std::string> damaged;     // files that say so
  std::vector<testing_records::RecordCsv> last_read;   // the channel files of the last save
};

Saved saved_in(const std::string& dir) {
  Saved s;
  std::string last_stamp;
  for (const std::string& name : testing_records::sorted_names(dir)) {
    if (!testing_records::is_channel_csv(name)) continue;
    const auto csv =
        testing_records::parse_record_csv(testing_records::read_text_file(dir + "/" + name));
    if (csv.fields.count("damaged")) s.damaged.push_back(name);
    const std::string stamp = name.substr(0, name.size() - 8);
    if (stamp != last_stamp) s.last_read.clear();
    last_stamp = stamp;
    s.last_read.push_back(csv);
  }
  return s;
}

bool whole(const testing_records::RecordCsv& r) {
  if (!r.well_formed || r.rows.size() != 2500 || r.fields.count("points") || r.fields.count("damaged"))
    return false;
  for (const auto& row : r.rows)
    if (row.size() < 3 || row[2].empty()) return false;
  return true;
}

// Every reply is 2000 characters long (a second on the line), CH1 alone: a key five seconds
// in comes in the middle of a reply. That read stops and saves what came (nothing); no file
// is damaged and the next read is whole.
TEST(KeysInARead, AKeyInAReplyDamagesNothingAndTheNextReadIsWhole) {
  testing_pc::ScratchDir dir;
  const std::string scn = scenario(
      dir, "ch2.on = off\nch3.on = off\nch4.on = off\nfault.overlong = 2000\nfault.scope = replies\n");
  const std::string out = dir.file("D");
  const Result r = testing_proc::run_virtual(
      {"--scenario", scn, "--save", out, "--keys", "idle 0 at:5000:0 idle 0 idle ESC"}, 120);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Saved s = saved_in(out);
  EXPECT_TRUE(s.damaged.empty()) << s.damaged.front() << "\n" << r.err;
  EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
  ASSERT_EQ(s.last_read.size(), 1u);
  EXPECT_TRUE(whole(s.last_read[0])) << r.err;
}

// A read of the slow blocks with `keys`, saved into dir's D.
Result slow_read(const testing_pc::ScratchDir& dir, const std::string& keys) {
  return testing_proc::run_virtual(
      {"--scenario", scenario(dir, kSlowBlocks), "--save", dir.file("D"), "--keys", keys}, 120);
}

// SPACE in CH1's block stops the whole read: CH2 to CH4 are not read (their files say that
// nothing came), and the ESC after the read ends the run.
TEST(KeysInARead, AStopKeyEndsTheWholeRead) {
  testing_pc::ScratchDir dir;
  const Result r = slow_read(dir, "0 ESC at:6000:SPACE");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* ch : {"CH2", "CH3", "CH4"})
    EXPECT_NE(r.err.find(std::string(ch) + " incomplete: 0 of 2500 points"), std::string::npos)
        << ch << "\n" << r.err;
}

// ESC in a read ends the run at once: the read is neither finished nor saved.
TEST(KeysInARead, EscInAReadEndsTheRun) {
  testing_pc::ScratchDir dir;
  const Result r = slow_read(dir, "0 at:6000:ESC");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(testing_records::sorted_names(dir.file("D")).empty()) << r.err;
}

// Under continuous reads ESC ends the run, whether it comes in a read or between two.
TEST(KeysInARead, EscUnderContinuousReadsEndsTheRun) {
  testing_pc::ScratchDir dir;
  const Result r = testing_proc::run_virtual(
      {"--sim", "--save", dir.file("D"), "--keys", "0 F5 at:9000:ESC"}, 90);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// An instrument that answers the break and then talks without end: ESC ends the run, SPACE
// stops the read (and the ESC after it ends the run), a logger ends at one SIGTERM.
TEST(EndlessLine, EscEndsTheRun) {
  const Result r = testing_proc::run_virtual({"--scenario", endless(), "--keys", "0 at:4000:ESC"}, 90);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(EndlessLine, AStopKeyStopsTheRead) {
  const Result r =
      testing_proc::run_virtual({"--scenario", endless(), "--keys", "0 ESC at:4000:SPACE"}, 90);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(EndlessLine, OneSigtermEndsALogger) {
  testing_pc::ScratchDir dir;
  testing_proc::ViewerRun o;
  o.virtual_time = true;
  o.err_file = dir.file("err");
  const auto logger =
      testing_proc::start_viewer({"--scenario", endless(), "--repeat", "--save", dir.file("D")}, o);
  // Past the detection: the acquisition queries went unanswered.
  ASSERT_TRUE(reliability::eventually(
      [&] {
        return testing_records::read_text_file(dir.file("err")).find("did not answer") !=
               std::string::npos;
      },
      60));
  ASSERT_EQ(kill(logger->pid(), SIGTERM), 0);
  const Result r = logger->wait(60);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
