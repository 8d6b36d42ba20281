// What tdssim on a pty takes for the viewer's break: the line quiet for a break's length
// after the opening or the viewer's last character, until the viewer sends again after a
// wake-up answer; unanswered, the answer comes again after longer and longer quiet.
#include <gtest/gtest.h>

#include "sim/pty_break.h"

namespace {

using sim::PtyBreak;
constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t B = PtyBreak::kBreakNs;

TEST(PtyBreak, QuietAfterTheOpeningOrAByteIsABreakUntilTheViewerAnswersTheWakeUp) {
  PtyBreak b;
  EXPECT_FALSE(b.take_due(0));                  // not opened: nothing
  EXPECT_EQ(b.next_due_ns(), PtyBreak::kNone);
  b.opened(1000 * kMs);
  EXPECT_FALSE(b.take_due(1000 * kMs + B - 1));
  EXPECT_TRUE(b.take_due(1000 * kMs + B));       // the opening's answer, a break later
  EXPECT_FALSE(b.take_due(1000 * kMs + B));      // once
  // The viewer's next byte shows it heard the answer: its quiet is only quiet from now on.
  b.viewer_sent(1300 * kMs);
  EXPECT_EQ(b.next_due_ns(), PtyBreak::kNone);
  EXPECT_FALSE(b.take_due(9000 * kMs));
  // Opened again: a new wake-up.
  b.opened(10000 * kMs);
  EXPECT_TRUE(b.take_due(10000 * kMs + B));
}

// A viewer does not break while an answer comes in; one that reads blocks has found the
// instrument (it opened a device that came back, say, with no break of its own).
TEST(PtyBreak, TheInstrumentsOutputAndAReadBlockAreNoBreak) {
  PtyBreak b;
  b.opened(0);
  b.viewer_sent(10 * kMs);
  b.instrument_sends_until(1500 * kMs);
  EXPECT_FALSE(b.take_due(1500 * kMs + B - 1));
  EXPECT_TRUE(b.take_due(1500 * kMs + B));
  b.opened(5000 * kMs);
  b.viewer_sent(5010 * kMs);
  b.viewer_reads();
  EXPECT_EQ(b.next_due_ns(), PtyBreak::kNone);
}

// The settings search of a viewer that heard the opening's answer switches the instrument to
// other line settings; the detection after it breaks again, and that quiet is answered.
TEST(PtyBreak, ANewLineSettingOfTheInstrumentMakesTheNextQuietABreakAgain) {
  PtyBreak b;
  b.opened(0);
  EXPECT_TRUE(b.take_due(B));
  b.viewer_sent(500 * kMs);                      // probes: the viewer is past the wake-up
  EXPECT_EQ(b.next_due_ns(), PtyBreak::kNone);
  b.line_changed(600 * kMs);
  b.viewer_sent(620 * kMs);                      // the rest of the search
  EXPECT_FALSE(b.take_due(620 * kMs + B - 1));
  EXPECT_TRUE(b.take_due(620 * kMs + B));        // the detection's break
  b.viewer_sent(800 * kMs);                      // it heard the answer
  EXPECT_EQ(b.next_due_ns(), PtyBreak::kNone);
}

TEST(PtyBreak, BytesBeforeAnyWakeUpStartTheQuietAgain) {
  // The link search sends probes before any break; the break after it is answered.
  PtyBreak b;
  b.opened(0);
  for (uint64_t t = 10 * kMs; t < 2000 * kMs; t += 100 * kMs) {
    b.viewer_sent(t);
    EXPECT_FALSE(b.take_due(t + B - 1)) << t;
  }
  b.viewer_sent(2000 * kMs);
  EXPECT_TRUE(b.take_due(2000 * kMs + B));
}

TEST(PtyBreak, AnUnheardAnswerComesAgainAfterLongerAndLongerQuiet) {
  PtyBreak b;
  b.opened(0);
  uint64_t t = 0, gap = B, last_gap = 0;
  int answers = 0;
  for (t = B; t < 600'000 * kMs; t += kMs)
    if (b.take_due(t)) {
      ++answers;
      if (answers > 1) {
        EXPECT_GE(gap, last_gap);
        EXPECT_LE(gap, PtyBreak::kLongestRepeatNs + kMs);
      }
      last_gap = gap;
      gap = 0;
    } else {
      gap += kMs;
    }
  // Ten minutes at the prompt: a handful of answers a minute, not a backlog.
  EXPECT_GT(answers, 5);
  EXPECT_LT(answers, 100);
}

}  // namespace
