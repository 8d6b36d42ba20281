// An instrument as another program leaves it: against tdssim on a pty, started with
// headers off, short keywords, a part of the record as the data range or two bytes a
// point, every read of the viewer is whole, because the viewer sets the instrument up at
// its first key wait once the program has found it; --free-run sends the program's own
// traffic and nothing else; at the Retry/Abort prompt the host says nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/record_csv.h"
#include "support/recorded_commands.h"
#include "support/scratch_dir.h"
#include "support/sent_log.h"

namespace {

using testing_records::commands_sent;
using testing_records::parse_record_csv;
using testing_records::read_sent_log;
using testing_records::read_text_file;
using testing_records::RecordCsv;

std::vector<RecordCsv> channel_csvs(const std::string& dir) {
  std::vector<RecordCsv> csvs;
  for (const std::string& n : testing_records::files_in(dir, ".csv"))
    if (testing_records::is_channel_csv(n)) csvs.push_back(parse_record_csv(read_text_file(dir + "/" + n)));
  return csvs;
}

const char* const kSetUp = "HEAD ON;VERB ON;:DAT INIT";

struct LeftState {
  const char* name;
  std::vector<std::string> keys;
};

TEST(LeftState, EveryReadIsWholeWhateverAnotherProgramLeftSet) {
  const std::vector<LeftState> cases = {
      {"headers off", {"reply.header=off"}},
      {"short keywords", {"reply.verbose=off"}},
      {"live zoom's range left set", {"data.start=1", "data.stop=250"}},
      {"two bytes a point", {"data.width=2"}},
      {"all of them", {"reply.header=off", "reply.verbose=off", "data.start=1", "data.stop=250",
                       "data.width=2"}},
  };
  for (const LeftState& c : cases) {
    SCOPED_TRACE(c.name);
    testing_pc::ScratchDir dir;
    const std::string log = dir.file("sent.log"), saved = dir.file("saved"),
                      rec = dir.file("r.rec");
    std::vector<std::string> args = {"--log", log};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    reliability::SimOnPty sim(args);
    ASSERT_FALSE(sim.pty().empty());
    const reliability::Result r = reliability::run_headless(
        {"--port", sim.port(), "--save", saved, "--record", rec, "--keys", "idle 0 idle 5 idle ESC"});
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
    EXPECT_EQ(read_sent_log(log).size(), 5u);
    const std::vector<RecordCsv> csvs = channel_csvs(saved);
    ASSERT_EQ(csvs.size(), 5u);
    for (const RecordCsv& csv : csvs) {
      EXPECT_EQ(csv.rows.size(), 2500u);
      // The hold understood the instrument's answers: headers on again.
      EXPECT_EQ(csv.fields.at("acquisition"), "held by the viewer");
    }
    // Set once, before anything else of the host's, after the program's own first command;
    // then the setup kept with the saved read, and the hold.
    const std::vector<std::string> sent = commands_sent(rec);
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[0], "DAT:ENC RIB");
    EXPECT_EQ(sent[1], kSetUp);
    EXPECT_EQ(sent[2], "*IDN?");   // the instrument named, once set up
    EXPECT_EQ(sent[3], "SET?");
    EXPECT_EQ(sent[4], "ACQ?");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kSetUp), 1);
  }
}

// Peak detect with CH1 not displayed: the data source the setup leaves (CH1) would get no
// answer to the point format's query; the viewer asks it of a displayed channel.
TEST(LeftState, ThePointFormatIsAskedOfADisplayedChannel) {
  testing_pc::ScratchDir dir;
  const std::string saved = dir.file("saved");
  reliability::SimOnPty sim({"acquire.mode=peakdetect", "ch1.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--save", saved, "--keys", "idle 6 idle 6 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
  const std::vector<RecordCsv> csvs = channel_csvs(saved);
  ASSERT_EQ(csvs.size(), 2u);
  for (const RecordCsv& csv : csvs) {
    EXPECT_EQ(csv.fields.at("point_format"), "ENV");
    EXPECT_EQ(csv.fields.at("acquisition"), "held by the viewer");
  }
}

// A slow instrument: every reply takes longer than the hold's first wait for it (10 ms a
// character). The query is asked again and the hold goes on; no late reply reaches the
// program (every read is whole).
TEST(LeftState, LateRepliesAreAskedAgainAndKeptFromTheProgram) {
  testing_pc::ScratchDir dir;
  const std::string saved = dir.file("saved");
  reliability::SimOnPty sim({"fault.byte_gap_ms=10", "fault.scope=replies", "ch2.on=off",
                             "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--save", saved, "--keys", "idle 5 idle 5 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
  const std::vector<RecordCsv> csvs = channel_csvs(saved);
  ASSERT_EQ(csvs.size(), 2u);
  for (const RecordCsv& csv : csvs) {
    EXPECT_EQ(csv.rows.size(), 2500u);
    EXPECT_EQ(csv.fields.at("acquisition"), "held by the viewer");
  }
}

// --free-run is the program's traffic exactly, also on an instrument left with headers off.
TEST(LeftState, FreeRunTrafficIsTheProgramsOwn) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("r.rec");
  reliability::SimOnPty sim({"reply.header=off", "ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--free-run", "--record", rec, "--keys", "idle 0 idle ESC"});
  ASSERT_FALSE(r.timed_out);
  // Headers off, SEL? answers "1;0;0;0;...": the program reads the first channel's header as
  // the channels shown, exactly as it does without the viewer's help.
  const std::vector<std::string> sent = commands_sent(rec);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "DAT:ENC RIB");
  for (const std::string& c : sent) {
    EXPECT_NE(c.rfind("HEAD", 0), 0u) << c;
    EXPECT_NE(c.rfind("ACQ", 0), 0u) << c;
    EXPECT_NE(c.rfind("DAT INIT", 0), 0u) << c;
  }
}

// An instrument whose DCL ends in LF only: the program does not take it and waits at its
// Retry/Abort prompt; a read key there is the program's (no read), and the host says
// nothing to an instrument the program has not found.
TEST(LeftState, TheHostSaysNothingAtTheRetryAbortPrompt) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("r.rec");
  reliability::SimOnPty sim({"line.terminator=lf"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--record", rec, "--keys", "idle 5 idle a"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(commands_sent(rec), std::vector<std::string>{}) << r.err;
}

}  // namespace
