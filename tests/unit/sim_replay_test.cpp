// tdssim --replay's reading of a recording: the received bytes as one stream, cut into
// answers by line ends and block lengths whatever lines they were written in; a cut last
// line taken up to the cut; queries the recording never answered told once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line/line_recorder.h"
#include "sim/recording.h"
#include "sim/scenario.h"

namespace {

std::string text_of(const std::vector<sim::OutByte>& bytes) {
  std::string s;
  for (const sim::OutByte& b : bytes) s += char(b.value);
  return s;
}

std::vector<sim::RecordedAnswer> parse(const std::string& text, sim::RecordingCut* cut = nullptr) {
  sim::Replay replay;
  sim::RecordingCut c;
  sim::parse_recording(text, "r.rec", &replay, cut ? cut : &c);
  return replay.answers();
}

// The same session, its answers written whole and in pieces across other events: the
// same answers.
TEST(ReplayStream, AnswersAreRebuiltWhateverTheirLinesInTheRecording) {
  std::string block(2500, 'a');
  block[7] = '\n';    // line ends inside a block's data do not end it
  block[8] = '\r';
  std::string escaped;
  for (char c : block) escaped += serial::recorded_byte(uint8_t(c));
  const std::string whole =
      "# tdsview line recording\n"
      "0.0 break on\n0.1 break off\n"
      "0.2 rx DCL\\x00\\r\n"
      "0.3 tx CH1?\\r\n"
      "0.4 rx :CH1:PROBE 1.0E1\\r\\n\n"
      "0.5 tx CURV?\\r\n"
      "0.6 rx :CURVE #42500" + escaped + "\\r\n"
      "0.7 tx SEL?\\r\n"
      "0.8 rx :SELECT:CH1 1\\r\n";
  const std::string pieces =
      "# tdsview line recording\n"
      "0.0 break on\n0.1 break off\n"
      "0.2 rx D\n0.21 modem dtr=1 rts=1\n0.22 rx CL\\x00\n0.23 rx \\r\n"
      "0.3 tx CH1?\\r\n"
      "0.4 rx :CH1:PR\n0.41 rx OBE 1.0E1\\r\n"
      // The second half of the line end after the next command went out.
      "0.5 tx CURV?\\r\n"
      "0.51 rx \\n:CURVE #4\n0.52 rx 25\n0.53 rx 00" + escaped.substr(0, 30) + "\n"
      "0.7 tx SEL?\\r\n"   // sent before the block's end came
      "0.71 rx " + escaped.substr(30) + "\\r\n"
      "0.8 rx :SELECT:CH1 1\\r\n";
  for (const std::string* text : {&whole, &pieces}) {
    const auto answers = parse(*text);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(answers[0].wake_up);
    EXPECT_EQ(text_of(answers[0].bytes), std::string("DCL\0\r", 5));
    EXPECT_EQ(answers[1].command, "CH1?");
    EXPECT_EQ(text_of(answers[1].bytes), ":CH1:PROBE 1.0E1\r\n");
    EXPECT_EQ(answers[2].command, "CURV?");
    EXPECT_EQ(text_of(answers[2].bytes), ":CURVE #42500" + block + "\r");
    EXPECT_EQ(answers[3].command, "SEL?");
    EXPECT_EQ(text_of(answers[3].bytes), ":SELECT:CH1 1\r");
  }
}

// A break answered only after it was held again: the replay gives the answer that came.
TEST(ReplayStream, ABreakIsAnsweredByTheWakeUpAnswerThatCame) {
  sim::Replay replay;
  sim::RecordingCut cut;
  sim::parse_recording("0 break on\n0.1 break off\n0.2 break on\n0.3 break off\n"
                       "0.4 rx DC\n0.5 rx L\\x00\\r\n0.6 tx *IDN?\\r\n",
                       "r.rec", &replay, &cut);
  std::vector<sim::OutByte> out;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(replay.wake_up(&out));
    EXPECT_EQ(text_of(out), std::string("DCL\0\r", 5));
  }
}

TEST(ReplayStream, ACutLastLineIsTakenUpToTheCut) {
  const std::string head = "0.0 tx CH1?\\r\n0.1 rx :CH1:P\\x41";
  const struct {
    const char* tail;
    size_t column;     // 0: not cut
  } cases[] = {
      {"", 0},            // cut at an escape's end: nothing lost
      {"\\x4", 18},       // inside an escape: column 18 is its backslash
      {"\\", 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    sim::RecordingCut cut;
    const auto answers = parse(head + c.tail, &cut);
    EXPECT_EQ(cut.cut, c.column != 0);
    if (c.column) {
      EXPECT_EQ(cut.line, 2);
      EXPECT_EQ(cut.column, c.column);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(text_of(answers[0].bytes), ":CH1:PA");
  }
  // The same in a whole line is no recording.
  EXPECT_THROW(parse(head + "\\x4\n"), sim::ScenarioError);
  // Cut inside the event's kind, or in its time.
  for (const char* tail : {"\n0.2 r", "\n0.2", "\n0.2 bre"}) {
    sim::RecordingCut cut;
    const auto answers = parse(head + tail, &cut);
    EXPECT_TRUE(cut.cut) << tail;
    EXPECT_EQ(cut.line, 3) << tail;
  }
  EXPECT_THROW(parse("0 tx A?\\r\nnonsense\n0.2 rx 1\\r\n"), sim::ScenarioError);
}

TEST(ReplayStream, AQueryNeverAnsweredIsToldOnce) {
  sim::Replay replay({{false, "CH1?", {}}, {false, "SEL?", {{'s'}}}, {false, "DAT:SOU CH1", {}}});
  std::vector<std::string> told;
  replay.on_unanswered([&](const std::string& c) { told.push_back(c); });
  std::vector<sim::OutByte> out;
  for (const char* c : {"CH1?", "CH1?", "SEL?", "DAT:SOU CH1", "HOR?", "HOR?"}) replay.answer(c, &out);
  EXPECT_EQ(told, (std::vector<std::string>{"CH1?", "HOR?"}));
}

}  // namespace

namespace {

// An event's time must be a time: not a number, an infinity or a negative one is a bad line,
// named by its number.
TEST(ReplayStream, TimeStampsThatAreNoTimeAreRefused) {
  for (const char* stamp : {"nan", "inf", "-inf", "1e999", "-0.5", "0x1p3z", "1.5s"}) {
    const std::string text = std::string("0 tx SEL?\\r\n") + stamp + " rx :SELECT:CH1 1\\r\n";
    try {
      parse(text);
      ADD_FAILURE() << stamp << " taken as a time";
    } catch (const sim::ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), "r.rec:2: bad line") << stamp;
    }
  }
  EXPECT_EQ(parse("0 tx SEL?\\r\n0.0123 rx 1\\r\n").size(), 1u);
}

}  // namespace
