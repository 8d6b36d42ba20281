// A recording as tdsview --record writes it and tdssim --replay reads it: every byte value
// and error flag survives the text, the file holds each byte as soon as it passed, and a
// replay answers by command, in recorded order, not by time.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "line/line_recorder.h"
#include "sim/recording.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

namespace {

std::string text_of(const std::vector<sim::OutByte>& bytes) {
  std::string s;
  for (const sim::OutByte& b : bytes) s += char(b.value);
  return s;
}

TEST(LineRecording, WhatIsRecordedIsReplayedByteForByte) {
  testing_pc::ScratchDir dir;
  const std::string path = dir.file("s.rec");
  std::string block;
  for (int v = 0; v < 256; ++v) block += char(v);
  {
    serial::LineRecorder rec(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), path);
    ASSERT_TRUE(rec.ok()) << rec.why();
    rec.line_configured(pc::LineSettings{19200, 8, 1, pc::Parity::None}, 0);
    rec.line_break(true, 1000);
    rec.line_break(false, 2000);
    for (char c : std::string("DCL\0\r", 5)) rec.line_received(pc::RxChar{uint8_t(c)}, 3000);
    for (char c : std::string("CURV?\r")) rec.line_sent(uint8_t(c), 4000);
    for (char c : block) rec.line_received(pc::RxChar{uint8_t(c)}, 5000);
    pc::RxChar flagged{'A'};
    flagged.parity_error = true;
    rec.line_received(flagged, 6000);
    rec.line_received(pc::RxChar{'\n'}, 6000);
    for (char c : std::string("SEL?\r")) rec.line_sent(uint8_t(c), 7000);
    rec.line_received(pc::RxChar{'1'}, 8000);
    // Written as it passes: the last byte is in the file before the recorder ends.
    EXPECT_NE(testing_records::read_text_file(path).find(" rx 1"), std::string::npos);
  }
  const std::string text = testing_records::read_text_file(path);
  EXPECT_EQ(text.rfind("# tdsview line recording\n0.000000 settings 19200 8N1\n", 0), 0u) << text;
  EXPECT_NE(text.find("0.000001 break off\n"), std::string::npos) << text;

  const auto answers = sim::load_recording(path);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[0].wake_up);
  EXPECT_EQ(text_of(answers[0].bytes), std::string("DCL\0\r", 5));
  EXPECT_EQ(answers[1].command, "CURV?");
  EXPECT_EQ(text_of(answers[1].bytes), block + "A\n");
  EXPECT_TRUE(answers[1].bytes[256].spoil);
  EXPECT_FALSE(answers[1].bytes.front().spoil);
  EXPECT_EQ(answers[2].command, "SEL?");
  EXPECT_EQ(text_of(answers[2].bytes), "1");
}

TEST(LineRecording, AReplayAnswersTheNextRecordedAnswerToTheSameCommand) {
  sim::Replay replay({{false, "CH1?", {{'a'}}}, {false, "SEL?", {{'s'}}},
                      {false, "CH1?", {{'b'}}}, {true, "", {{'w'}}}});
  std::vector<sim::OutByte> out;
  // After SEL? (found by wrapping round to it), the next CH1? after it is the second one.
  const struct {
    const char* command;
    const char* answer;   // nullptr: none recorded
  } steps[] = {{"CH1?", "a"}, {"CH1?", "b"}, {"SEL?", "s"}, {"CH1?", "b"}, {"HOR?", nullptr}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.command);
    ASSERT_EQ(replay.answer(s.command, &out), s.answer != nullptr);
    if (s.answer) {
      EXPECT_EQ(text_of(out), s.answer);
    }
  }
  ASSERT_TRUE(replay.wake_up(&out));
  EXPECT_EQ(text_of(out), "w");
}

}  // namespace
