// The built viewer against hostile instruments (tdssim with faults, on a pty): silence,
// garbage, replies without their CR or 100000 bytes long, NUL bytes, missing keywords,
// numbers without "." or "E", line errors, a block cut short, a reply that stops and starts
// again, bytes one at a time with long gaps, a wrong baud rate. In every case the viewer
// does not crash, a key ends every wait for the instrument, ESC ends it with 0, and what a
// reply could not give keeps its previous value on the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "../reliability_viewer.h"
#include "support/scratch_dir.h"

namespace {

using reliability::Image;
using reliability::Panel;
using reliability::Result;
using reliability::SimOnPty;

// Only CH1 shown: key 0 then reads five replies (SEL?, HOR:MAI?, the trigger source and
// level, CH1?) and one block, key 5 two replies (SEL?, CH1?) and the block. With
// fault.every = N the Nth of these answers is faulty: after a first key 0 (answers 1 to 5),
// N = 6 to 9 touches the SEL?, HOR, source or level reply of a second key 0, N = 7 the CH1?
// reply of a key 5. (Key 0 marks the channels' settings as not read before it reads them, so
// CH1? faults are tried with key 5, which keeps them.)
const std::vector<std::string> kOneChannel = {"ch2.on=off", "ch3.on=off", "ch4.on=off"};
const std::string kSel = "fault.every=6", kHor = "fault.every=7", kLevel = "fault.every=9",
                  kCh1 = "fault.every=7", kSecondBlock = "fault.every=2";
const std::string kReplies = "fault.scope=replies", kBlocks = "fault.scope=curve";

struct HostileCase {
  const char* name;
  std::vector<std::string> faults;   // tdssim settings besides kOneChannel
  const char* second_key;            // the read that meets the fault
  double settle_s;                   // time a key is given to act before the next one
  bool waits;                        // the viewer waits for the instrument: keys end it
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kCases[] = {
    {"SilentOnTimebase", {kReplies, "fault.silence=on", kHor}, "0", 3, true},
    {"GarbageForChannel", {kReplies, "fault.garbage=on", kCh1}, "5", 3, true},
    {"NoCrAfterLevel", {kReplies, "fault.no_terminator=on", kLevel}, "0", 3, true},
    {"HundredThousandBytesWithoutCr",
     {kReplies, "fault.overlong=100000", "fault.no_terminator=on", kCh1}, "5", 4, true},
    {"NulBytesInSelection", {kReplies, "fault.nul_every=3", kSel}, "0", 3, false},
    {"NulBytesInChannel", {kReplies, "fault.nul_every=5", kCh1}, "5", 3, false},
    {"TimebaseWithoutScale", {kReplies, "fault.missing_keyword=SCALE", kHor}, "0", 3, false},
    {"ChannelWithoutProbe", {kReplies, "fault.missing_keyword=PROBE", kCh1}, "5", 3, false},
    {"ChannelWithoutCoupling", {kReplies, "fault.missing_keyword=COUPLING", kCh1}, "5", 3, false},
    {"ChannelNumbersWithoutDot", {kReplies, "fault.numbers=nodot", kCh1}, "5", 3, false},
    {"ChannelNumbersWithoutExponent", {kReplies, "fault.numbers=noexp", kCh1}, "5", 3, false},
    {"TimebaseNumbersWithoutDot", {kReplies, "fault.numbers=nodot", kHor}, "0", 3, false},
    {"LevelNumbersWithoutExponent", {kReplies, "fault.numbers=noexp", kLevel}, "0", 3, false},
    {"LineErrorsInChannel", {kReplies, "fault.parity_every=7", kCh1}, "5", 3, true},
    {"BlockCutShort", {kBlocks, "fault.cut_after=1200", kSecondBlock}, "0", 4, true},
    {"ChannelStopsAndStartsAgain",
     {kReplies, "fault.restart_after=40", "fault.restart_pause_ms=400", kCh1}, "5", 4, false},
    {"BlockStopsAndStartsAgain",
     {kBlocks, "fault.restart_after=1500", "fault.restart_pause_ms=400", kSecondBlock}, "0", 5,
     true},
    {"ChannelByteByByteWithGaps", {kReplies, "fault.byte_gap_ms=40", kCh1}, "5", 8, false},
};

class HostileInstrument : public ::testing::TestWithParam<HostileCase> {};

// Key 0 against sound replies, then a second read that meets the fault: keys end whatever
// wait it causes, the readouts show what they showed, and ESC ends the program with 0.
TEST_P(HostileInstrument, KeysEndTheWaitAndTheReadoutsKeepTheirValues) {
  const HostileCase& c = GetParam();
  std::vector<std::string> sim_args = kOneChannel;
  sim_args.insert(sim_args.end(), c.faults.begin(), c.faults.end());
  testing_pc::ScratchDir dir;
  const std::string before = dir.file("before.png"), log = dir.file("sent.log");
  sim_args.push_back("--log");
  sim_args.push_back(log);
  SimOnPty sim(sim_args);
  ASSERT_FALSE(sim.pty().empty()) << "tdssim printed no pty path";

  reliability::WindowedViewer view;
  std::string why;
  // --free-run: the faults count the system's own answers (the acquisition hold's queries
  // would be answers in scope too, and move the fault to another reply).
  if (!view.start({"--port", sim.port(), "--free-run", "--keys",
                   "idle 0 idle shot:" + before + " " + c.second_key},
                  &why))
    GTEST_SKIP() << why;
  ASSERT_TRUE(reliability::eventually([&] { return access(before.c_str(), R_OK) == 0; }, 60))
      << "the first read did not end";
  // The second read is over once its block has been sent and its redraw has cleared the
  // message lines. Where the fault makes the viewer wait, a key every settle_s ends the wait.
  Image after;
  double since_key = 0;
  const bool over = reliability::eventually(
      [&] {
        if (reliability::lines_in(log) >= 2) {
          after = view.grab();
          if (reliability::messages_cleared(after)) return true;
        }
        if (c.waits && (since_key += 0.5) >= c.settle_s) {
          view.type("f");
          since_key = 0;
        }
        return false;
      },
      90, 0.5);
  ASSERT_TRUE(view.running()) << "the viewer ended during the faulty read";
  ASSERT_TRUE(over) << "the second read did not end: " << reliability::lines_in(log)
                    << " blocks sent; messages:\n" << [&] {
                         const Image now = view.grab();
                         return reliability::message_line(now, 0) + "\n" +
                                reliability::message_line(now, 1) + "\n" +
                                reliability::message_line(now, 2) + "\n" +
                                Panel::of(now).text();
                       }();
  const Image first = reliability::load_shot(before);

  const Panel p0 = Panel::of(first), p1 = Panel::of(after);
  ASSERT_EQ(p0.rows.size(), 11u);
  ASSERT_EQ(p1.rows.size(), 11u);
  EXPECT_EQ(p0.rows[2].substr(0, 3), "CH1") << p0.text();
  EXPECT_EQ(p0.text(), p1.text()) << "before:\n" << p0.text() << "after:\n" << p1.text()
                                  << "messages:\n" << reliability::message_line(after, 0) << "\n"
                                  << reliability::message_line(after, 1) << "\n"
                                  << reliability::message_line(after, 2);

  const Result r = view.type_until_exit("Escape", 12, 1.0);
  EXPECT_FALSE(r.timed_out) << "ESC did not end the program";
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileInstrument, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) {
                           return std::string(i.param.name);
                         });

// An instrument at another baud rate answers the wake-up with garbage: detection gives up
// at the prompt, and A ends the program with 2 after the garbage was shown.
TEST(HostileInstrument, GarbageAtTheWrongBaudRateEndsDetection) {
  SimOnPty sim({"line.baud=9600"});
  ASSERT_FALSE(sim.pty().empty());
  testing_pc::ScratchDir dir;
  const Result r = reliability::run_headless(
      {"--port", sim.port(), "--keys", "wait:2500 shot:" + dir.file("p.png") + " a"}, 60);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  const Image img = reliability::load_shot(dir.file("p.png"));
  EXPECT_NE(reliability::message_line(img, 0).find("Time out !"), std::string::npos)
      << reliability::message_line(img, 0);
  EXPECT_NE(reliability::message_line(img, 2).find("can't found TDS_2024"), std::string::npos)
      << reliability::message_line(img, 2);
}

// A silent instrument never holds the start-up: the prompt comes and A ends with 2.
TEST(HostileInstrument, SilenceEndsDetectionAtThePrompt) {
  SimOnPty sim({"fault.silence=on"});
  ASSERT_FALSE(sim.pty().empty());
  const Result r = reliability::run_headless({"--port", sim.port(), "--keys", "wait:1500 a"}, 60);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 2) << r.err;
}

}  // namespace
