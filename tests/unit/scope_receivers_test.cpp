// Reception of reply lines by the untimed and the timed receiver: the line to its CR, keys,
// the time-out rule, receive errors, what stays behind a shorter reply, and lines longer
// than RxBuf.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scope/scope.h"
#include "support/link_fixture.h"

namespace {

using testing_link::count_text;
using testing_link::ends_with;
using testing_link::kMs;
using testing_link::LinkTest;
using testing_link::ticks_ns;

struct Receiver {
  const char* name;
  uint16_t (*receive)();
};

const Receiver kReceivers[] = {{"untimed", rcv_tds_dat}, {"timed", rcv_tds_dat_t}};

void PrintTo(const Receiver& r, std::ostream* os) { *os << r.name; }

std::string rx(size_t n) { return std::string(RxBuf, n); }

class BothReceivers : public LinkTest, public ::testing::WithParamInterface<Receiver> {};

TEST_P(BothReceivers, TakeALineToItsCrAndEndItWithAZero) {
  struct Case {
    std::string reply, stored;
  };
  const Case cases[] = {
      {"DCL\r", std::string("DCL\r\0", 5)},
      {"\r", std::string("\r\0", 2)},
      {"A\nB\r", std::string("A\nB\r\0", 5)},        // an LF is a character like any other
      {std::string("a\0b\r", 4), std::string("a\0b\r\0", 5)},
  };
  for (const Case& c : cases) {
    serial().add(c.reply, 10000, 10000);
    EXPECT_EQ(GetParam().receive(), 0) << c.reply;
    EXPECT_EQ(rx(c.stored.size()), c.stored);
  }
}

TEST_P(BothReceivers, TakeOnlyUpToTheFirstCr) {
  serial().add("AB\rCD\r", 10000, 10000);
  EXPECT_EQ(GetParam().receive(), 0);
  EXPECT_EQ(rx(4), std::string("AB\r\0", 4));
  EXPECT_EQ(GetParam().receive(), 0);
  EXPECT_EQ(rx(4), std::string("CD\r\0", 4));
}

TEST_P(BothReceivers, LeaveTheOlderTailBehindAShorterReply) {
  serial().add("ABCDEF\r", 10000, 10000);
  GetParam().receive();
  serial().add("XY\r", 10000, 10000);
  EXPECT_EQ(GetParam().receive(), 0);
  EXPECT_EQ(rx(8), std::string("XY\r\0EF\r\0", 8));
}

TEST_P(BothReceivers, StopAtAKeyPressedBeforeTheFirstCharacterAndTakeIt) {
  pc.keys().press_extended(pc::scan::Right);   // taken whole: no scan code stays behind
  EXPECT_EQ(GetParam().receive(), 1);
  EXPECT_FALSE(pc.keys().waiting());
  if (GetParam().receive == rcv_tds_dat) {
    EXPECT_EQ(std::string(Msg3s), "Stop by Key !");
    EXPECT_EQ(std::string(Msg0s), std::string(80, ' '));
  } else {
    EXPECT_TRUE(ends_with(Msg0s, " Stop by Key !"));
    EXPECT_EQ(std::string(Msg3s), std::string(14, ' '));
  }
}

TEST_P(BothReceivers, TakeAWaitingCharacterBeforeLookingAtTheKeyboard) {
  serial().add("OK\r", 0, 10000);
  wait1ms(1);   // the whole line waits in the FIFO
  pc.keys().press('k');
  EXPECT_EQ(GetParam().receive(), 0);
  EXPECT_EQ(rx(4), std::string("OK\r\0", 4));
  EXPECT_TRUE(pc.keys().waiting());
}

// A line of n characters and its CR: at most 2514 characters are kept in front of the CR,
// so that the CR and the zero byte still fit into the 2516 bytes.
TEST_P(BothReceivers, KeepWhatFitsOfAnOverlongLineAndItsCr) {
  pc.machine().set_idle_rest_ns(0);   // the timed receiver must take it all within a tick
  for (size_t n : {2513u, 2514u, 2515u, 4000u}) {
    std::memset(RxBuf, '#', sizeof RxBuf);
    std::string line(n, 'A');
    for (size_t k = 0; k < n; ++k) line[k] = static_cast<char>('A' + k % 26);
    uint64_t tick = ticks_ns(1);
    pc.clock().advance((now() / tick + 1) * tick + 1000 - now());   // just after a tick
    serial().add(line + "\r", 5000, 5000);
    ASSERT_EQ(GetParam().receive(), 0) << n;
    size_t kept = std::min<size_t>(n, kRxBufSize - 2);
    EXPECT_TRUE(rx(kept) == line.substr(0, kept)) << n;
    EXPECT_EQ(RxBuf[kept], '\r') << n;
    EXPECT_EQ(RxBuf[kept + 1], '\0') << n;
    EXPECT_EQ(serial().pending(), 0u) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, BothReceivers, ::testing::ValuesIn(kReceivers),
                         [](const auto& info) { return std::string(info.param.name); });

class UntimedReceiver : public LinkTest {};

TEST_F(UntimedReceiver, WaitsAsLongAsItTakes) {
  serial().add("late\r", 3000 * kMs, 10000);
  EXPECT_EQ(rcv_tds_dat(), 0);
  EXPECT_EQ(rx(6), std::string("late\r\0", 6));
}

TEST_F(UntimedReceiver, ReportsAReceiveErrorAndGoesOnWithTheFlaggedCharacter) {
  serial().add("A", 10000);
  pc::RxChar bad;
  bad.value = 'x';
  bad.parity_error = true;
  serial().add_char(bad, now() + 20000);
  serial().add("B\r", 30000, 10000);
  EXPECT_EQ(rcv_tds_dat(), 0);
  EXPECT_EQ(rx(5), std::string("AxB\r\0", 5));
  EXPECT_TRUE(ends_with(Msg1s, " Rx Err!"));
  EXPECT_EQ(count_text(Msg1s, "Rx Err"), 1u);   // reported once
}

class TimedReceiver : public LinkTest {};

TEST_F(TimedReceiver, TimesOutWithinOneTickWhenNothingComes) {
  pc.clock().advance(ticks_ns(1) / 2);
  uint64_t t0 = now();
  EXPECT_EQ(rcv_tds_dat_t(), 1);
  EXPECT_LE(now() - t0, ticks_ns(1));
  EXPECT_TRUE(ends_with(Msg0s, " Time out !"));
}

TEST_F(TimedReceiver, TimesOutWhenTheFirstCharacterComesAfterTheNextTick) {
  sync55ms();   // at the start of a tick
  serial().add("DCL\r", ticks_ns(1) + kMs, 10000);
  EXPECT_EQ(rcv_tds_dat_t(), 1);
  EXPECT_TRUE(ends_with(Msg0s, " Time out !"));
}

// Once a reply has begun, a tick boundary between two of its characters does not end it;
// a whole tick without a character does.
TEST_F(TimedReceiver, AReplyInProgressEndsOnlyAfterAWholeTickWithoutACharacter) {
  const uint64_t tick = ticks_ns(1);
  const uint64_t gap_4800 = testing_pc::ScriptedSerial::char_ns(4800);
  struct Case {
    const char* what;
    uint64_t first_ns;    // after the start of the tick in which the receiver starts
    uint64_t gap_ns;      // between the characters
    uint16_t result;
  } cases[] = {
      {"a 4800 baud reply across a tick boundary", tick - 5 * kMs, gap_4800, 0},
      {"characters a little over a tick apart", kMs, tick + 2 * kMs, 0},
      {"characters two ticks apart", kMs, 2 * tick + kMs, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serial().clear_script();
    sync55ms();
    serial().add(":RS232:BAUD 4800\r", c.first_ns, c.gap_ns);
    EXPECT_EQ(rcv_tds_dat_t(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(RxBuf), ":RS232:BAUD 4800\r");
    } else {
      EXPECT_TRUE(ends_with(Msg0s, " Time out !"));
    }
  }
}

TEST_F(TimedReceiver, EndsAtAReceiveError) {
  pc::RxChar bad;
  bad.value = 'x';
  bad.framing_error = true;
  serial().add_char(bad, now() + 20000);
  EXPECT_EQ(rcv_tds_dat_t(), 1);
  EXPECT_TRUE(ends_with(Msg0s, " Rx Err!"));
  EXPECT_EQ(std::string(Msg1s), std::string(80, ' '));
}

}  // namespace
