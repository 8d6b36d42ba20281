// How the serial back ends hand over characters that were due while the program did not
// poll: half a FIFO at once, the rest at twice the line's rate, nothing held back from a
// program that polls in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "pc/backlog_pacer.h"

namespace {

constexpr uint64_t kCh = 520834;   // one character at 19200 baud
constexpr uint64_t kStart = 1'000'000'000;

TEST(BacklogPacer, AProgramThatPollsInTimeGetsEveryCharacterWhenItIsDue) {
  pc::BacklogPacer pacer;
  for (uint64_t i = 0; i < 200; ++i) {
    const uint64_t due = kStart + i * kCh;
    EXPECT_EQ(pacer.next_ns(due, kCh), due) << i;
    ASSERT_TRUE(pacer.take(due, kCh)) << i;
  }
}

TEST(BacklogPacer, ABacklogComesHalfAFifoAtOnceThenAtTwiceTheLineRate) {
  pc::BacklogPacer pacer;
  ASSERT_TRUE(pacer.take(kStart, kCh));
  const uint64_t late = kStart + 40 * kCh;   // 40 characters due by now
  int at_once = 0;
  while (pacer.take(late, kCh)) ++at_once;
  EXPECT_EQ(at_once, 8);
  const uint64_t next = pacer.next_ns(late, kCh);
  EXPECT_GT(next, late);
  EXPECT_LE(next, late + kCh / 2 + 1);
  EXPECT_FALSE(pacer.take(next - 1, kCh));
  EXPECT_TRUE(pacer.take(next, kCh));
  // Over the next ten character times, twenty more.
  int later = 0;
  for (uint64_t t = next; t <= next + 10 * kCh; t += kCh / 2)
    while (pacer.take(t, kCh)) ++later;
  EXPECT_EQ(later, 20);
}

// A line bringing a character every character time, and a program that drains its FIFO
// whenever it looks but looks at random, sometimes many milliseconds late: the FIFO never
// holds more than half its size, and the backlog is always made up.
TEST(BacklogPacer, ALateProgramNeverOverflowsItsFifoAndCatchesUp) {
  std::mt19937_64 rng(7);
  pc::BacklogPacer pacer;
  uint64_t arrived = 0, taken = 0, now = kStart;
  size_t most = 0;
  for (int look = 0; look < 20000; ++look) {
    const uint64_t gap = rng() % 10 == 0 ? rng() % (30 * kCh) : rng() % (2 * kCh);
    now += gap;
    arrived = (now - kStart) / kCh + 1;
    size_t fifo = 0;
    while (taken < arrived && pacer.take(now, kCh)) ++taken, ++fifo;
    most = std::max(most, fifo);
  }
  EXPECT_LE(most, 8u);
  // The program keeps looking in time: within twice the backlog's time it is made up.
  const uint64_t behind = arrived - taken;
  for (uint64_t t = now; t <= now + 2 * (behind + 1) * kCh; t += kCh / 4) {
    arrived = (t - kStart) / kCh + 1;
    while (taken < arrived && pacer.take(t, kCh)) ++taken;
  }
  EXPECT_EQ(taken, arrived);
}

}  // namespace
