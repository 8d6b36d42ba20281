// The UART driver over the UART model: the register accesses of the line settings, speed,
// parity and break, paced output with its give-up, and timed input of one byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/link.h"
#include "pc/port_bus.h"
#include "support/link_fixture.h"

namespace {

using pc::Parity;
using pc::PortAccess;
using testing_link::AtTime;
using testing_link::Deadline;
using testing_link::count_text;
using testing_link::ends_with;
using testing_link::kMs;
using testing_link::LinkTest;
using testing_link::ticks_ns;

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kLcr = kBase + 3, kMcr = kBase + 4, kLsr = kBase + 5;

PortAccess W(uint16_t port, uint8_t v) { return {true, port, v}; }
PortAccess R(uint16_t port, uint8_t v) { return {false, port, v}; }

std::vector<PortAccess> writes(const std::vector<PortAccess>& log) {
  std::vector<PortAccess> w;
  for (const auto& a : log)
    if (a.write) w.push_back(a);
  return w;
}

class UartDriver : public LinkTest {};

TEST_F(UartDriver, ComSetWritesTheRegistersInOrderAndLeavesOut2Off) {
  outportb(kMcr, 0x1D);   // loop-back, OUT2, OUT1 and DTR on beforehand
  pc.bus().record(true);
  EXPECT_EQ(com_set(kBase, 6, 3, 0, 0), 0);
  const std::vector<PortAccess> expected = {
      R(kMcr, 0x1D), W(kMcr, 0x15),                 // OUT2 off
      W(kLcr, 0x80), W(kBase, 6), W(kBase + 1, 0),  // divisor 6 with DLAB
      W(kLcr, 0x03),                                // 8 bits, no parity, 1 stop, DLAB off
      W(kBase + 2, 0x07),                           // FIFOs on and cleared
      R(kMcr, 0x15), W(kMcr, 0x07),                 // DTR, RTS, OUT1; no OUT2, no loop-back
  };
  std::vector<PortAccess> got;
  for (const auto& a : pc.bus().log())
    if (!(a.port == kLsr && !a.write)) got.push_back(a);   // the receiver flush polls LSR
  EXPECT_EQ(got, expected);
  EXPECT_EQ(pc.uart().line_settings(), (pc::LineSettings{19200, 8, 1, Parity::None}));
  ASSERT_FALSE(serial().modem().empty());
  EXPECT_TRUE(serial().modem().back().dtr);
  EXPECT_TRUE(serial().modem().back().rts);
}

TEST_F(UartDriver, ComSetPlacesWordLengthStopBitsAndParity) {
  pc.bus().record(true);
  com_set(kBase, 12, 2, 3, 1);   // 9600 baud, 7 bits, even parity, 2 stop bits
  auto w = writes(pc.bus().log());
  ASSERT_GE(w.size(), 5u);
  EXPECT_EQ(w[4], W(kLcr, 0x02 | 0x04 | 0x18));
  EXPECT_EQ(pc.uart().line_settings(), (pc::LineSettings{9600, 7, 2, Parity::Even}));
}

TEST_F(UartDriver, ComSetEmptiesTheReceiver) {
  serial().add("junk", 0, 1000);
  wait1ms(1);
  com_set(kBase, 6, 3, 0, 0);
  EXPECT_EQ(inportb(kLsr) & 0x01, 0);
}

TEST_F(UartDriver, SetComSpeedChangesOnlyTheDivisor) {
  set_com_parity(kBase, 3);
  pc.bus().record(true);
  set_com_speed(kBase, 7);
  EXPECT_EQ(pc.bus().log(), (std::vector<PortAccess>{R(kLcr, 0x1B), W(kLcr, 0x9B), W(kBase, 6),
                                                     W(kBase + 1, 0), W(kLcr, 0x1B)}));
  const uint32_t baud[9] = {0, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
  for (uint16_t s = 1; s <= 8; ++s) {
    set_com_speed(kBase, s);
    EXPECT_EQ(pc.uart().line_settings(), (pc::LineSettings{baud[s], 8, 1, Parity::Even})) << s;
  }
}

// Index 0 has no divisor (the table holds 0 there): the speed stays as it was.
TEST_F(UartDriver, SetComSpeedWithIndexZeroLeavesTheDivisor) {
  set_com_speed(kBase, 5);
  set_com_speed(kBase, 0);
  EXPECT_EQ(pc.uart().line_settings().baud, 4800u);
}

// At 600 and 300 baud a character takes longer than eleven 1 ms tests: the transmitter is
// tested for at least one character time, so a text goes out whole.
TEST_F(UartDriver, PutsSendsWholeTextsAt600And300Baud) {
  for (uint16_t s : {2, 1}) {
    set_com_speed(kBase, s);
    serial().clear_records();
    EXPECT_EQ(puts_w_com(kBase, "RS232:BAUD?\r"), 0) << s;
    drain_w_com(kBase, 200);
    EXPECT_EQ(serial().sent_text(), "RS232:BAUD?\r") << s;
  }
}

TEST_F(UartDriver, SetComParityPlacesTheCodeAndKeepsTheOtherBits) {
  struct Case {
    uint16_t code;
    uint8_t lcr;
    Parity parity;
  };
  const Case cases[] = {{3, 0x1F, Parity::Even}, {1, 0x0F, Parity::Odd},
                        {2, 0x17, Parity::None}, {0, 0x07, Parity::None}};
  com_set(kBase, 6, 3, 0, 1);   // two stop bits, so that other bits are there to keep
  for (const Case& c : cases) {
    set_com_parity(kBase, c.code);
    EXPECT_EQ(inportb(kLcr), c.lcr) << c.code;
    EXPECT_EQ(pc.uart().line_settings().parity, c.parity) << c.code;
    EXPECT_EQ(pc.uart().line_settings().stop_bits, 2) << c.code;
  }
}

TEST_F(UartDriver, BreakLastsThreeToFourTicksAndRestoresLineControl) {
  set_com_parity(kBase, 3);
  pc.clock().advance(ticks_ns(1) / 3);
  pc.bus().record(true);
  out_rs232_break(kBase);
  auto w = writes(pc.bus().log());
  EXPECT_EQ(w, (std::vector<PortAccess>{W(kLcr, 0x5B), W(kLcr, 0x1B)}));
  ASSERT_EQ(serial().breaks().size(), 2u);
  EXPECT_TRUE(serial().breaks()[0].on);
  EXPECT_FALSE(serial().breaks()[1].on);
  uint64_t held = serial().breaks()[1].t_ns - serial().breaks()[0].t_ns;
  EXPECT_GT(held, ticks_ns(3));
  EXPECT_LE(held, ticks_ns(4));
  EXPECT_EQ(inportb(kLcr), 0x1B);
}

TEST_F(UartDriver, PutcWritesTheByteWhenTheTransmitterIsEmpty) {
  EXPECT_EQ(putc_w_com(kBase, 0x141), 0);   // only the low byte goes out
  wait1ms(1);
  EXPECT_EQ(serial().sent_text(), "A");
}

TEST_F(UartDriver, PutcWaitsForThePreviousCharacterToLeaveCompletely) {
  set_com_speed(kBase, 4);   // 2400 baud: a character takes 4.2 ms
  putc_w_com(kBase, 'a');
  EXPECT_EQ(putc_w_com(kBase, 'b'), 0);
  wait10ms(1);
  ASSERT_EQ(serial().sent().size(), 2u);
  EXPECT_GE(serial().sent()[1].t_ns - serial().sent()[0].t_ns, testing_pc::ScriptedSerial::char_ns(2400));
}

TEST_F(UartDriver, PutcGivesUpAfterElevenTestsAndElevenWaits) {
  pc.uart().set_transmitter_stuck(true);
  outportb(kBase, 'x');   // stays in the transmitter for good
  pc.bus().record(true);
  uint64_t t0 = now();
  EXPECT_EQ(putc_w_com(kBase, 'y'), 1);
  uint64_t took = now() - t0;
  size_t lsr_reads = 0, data_writes = 0;
  for (const auto& a : pc.bus().log()) {
    if (!a.write && a.port == kLsr) ++lsr_reads;
    if (a.write && a.port == kBase) ++data_writes;
  }
  EXPECT_EQ(lsr_reads, 11u);
  EXPECT_EQ(data_writes, 0u);
  EXPECT_GE(took, 11 * kMs);
  EXPECT_LT(took, 12 * kMs);
}

TEST_F(UartDriver, PutsSendsEveryCharacterAfterTwoMillisecondUnits) {
  uint64_t t0 = now();
  EXPECT_EQ(puts_w_com(kBase, "SEL?\r"), 0);
  wait1ms(1);
  EXPECT_EQ(serial().sent_text(), "SEL?\r");
  uint64_t prev = t0;
  for (const auto& s : serial().sent()) {
    EXPECT_GE(s.t_ns - prev, 2 * kMs);
    prev = s.t_ns;
  }
}

TEST_F(UartDriver, PutsOfAnEmptyTextSendsNothing) {
  pc.bus().record(true);
  EXPECT_EQ(puts_w_com(kBase, ""), 0);
  EXPECT_TRUE(pc.bus().log().empty());
}

TEST_F(UartDriver, PutsStopsAtTheFirstCharacterThatCannotBeSent) {
  // The first character leaves; then the transmitter sticks with the second one's turn due.
  AtTime stick(pc, now() + 3 * kMs, [&] { pc.uart().set_transmitter_stuck(true); });
  pc.bus().record(true);
  EXPECT_EQ(puts_w_com(kBase, "ABC"), 1);
  size_t data_writes = 0;
  for (const auto& a : pc.bus().log())
    if (a.write && a.port == kBase) ++data_writes;
  EXPECT_EQ(data_writes, 1u);
  EXPECT_EQ(serial().sent_text(), "A");
  EXPECT_TRUE(ends_with(Msg1s, " Can't send Com !"));
  EXPECT_EQ(count_text(Msg1s, "Can't send"), 1u);
}

class GetcWCom : public LinkTest {};

TEST_F(GetcWCom, GivesAWaitingByte) {
  serial().add("\xC8", 0);
  EXPECT_EQ(getc_w_com(5, 1), 0xC8);
}

TEST_F(GetcWCom, GivesAByteThatArrivesWithinTheWait) {
  serial().add("z", 2 * ticks_ns(1));
  EXPECT_EQ(getc_w_com(5, 1), 'z');
}

TEST_F(GetcWCom, TimesOutAfterItsTicksWithOrWithoutMessage) {
  for (uint16_t sw : {1, 0}) {
    clr_msg1();
    uint64_t t0 = now();
    EXPECT_EQ(getc_w_com(3, sw), 0x100);
    uint64_t took = now() - t0;
    EXPECT_GT(took, ticks_ns(2));
    EXPECT_LE(took, ticks_ns(3) + kMs);
    EXPECT_EQ(ends_with(Msg1s, " Com Time out !"), sw == 1) << sw;
    if (sw == 0) {
      EXPECT_EQ(std::string(Msg1s), std::string(80, ' '));
    }
  }
}

TEST_F(GetcWCom, ZeroTicksReturnsAtOnce) {
  uint64_t t0 = now();
  EXPECT_EQ(getc_w_com(0, 0), 0x100);
  EXPECT_LT(now() - t0, kMs);
}

TEST_F(GetcWCom, ReportsReceiveErrorsAsTheStatusBitsTimes256) {
  struct Case {
    bool overrun, parity, framing;
    int16_t result;
  };
  const Case cases[] = {{true, false, false, 0x200}, {false, true, false, 0x400},
                        {false, false, true, 0x800}, {false, true, true, 0xC00}};
  for (const Case& c : cases) {
    clr_msg1();
    pc::RxChar ch;
    ch.value = 'q';
    ch.overrun = c.overrun;
    ch.parity_error = c.parity;
    ch.framing_error = c.framing;
    serial().add_char(ch, now() + 1000);
    EXPECT_EQ(getc_w_com(5, 1), c.result);
    EXPECT_TRUE(ends_with(Msg1s, " Com receive Error !"));
    EXPECT_EQ(getc_w_com(5, 1), 'q');   // the byte stayed in the receive register
  }
}

class GetcWComAtMidnight : public LinkTest {
 protected:
  GetcWComAtMidnight() : LinkTest(pc::kTicksPerDay - 2) {}
};

TEST_F(GetcWComAtMidnight, TimesOutAfterItsTicksWhenTheCountStartsAgainFromZero) {
  uint64_t t0 = now();
  int16_t r = 0;
  Deadline soon(pc, ticks_ns(8));
  ASSERT_NO_THROW(r = getc_w_com(5, 1));
  EXPECT_EQ(r, 0x100);
  EXPECT_GT(now() - t0, ticks_ns(4));
}

TEST_F(UartDriver, ClrComRxbufZeroesTheBlockPart) {
  std::memset(RxBuf, 'x', sizeof RxBuf);
  clr_com_rxbuf();
  for (int i = 0; i < kBlockBytes; ++i) ASSERT_EQ(RxBuf[i], 0) << i;
  EXPECT_EQ(RxBuf[kBlockBytes], 'x');
}

TEST_F(UartDriver, DrainWaitsUntilTheLastCharacterHasLeft) {
  set_com_speed(kBase, 1);   // 300 baud: 33 ms a character
  putc_w_com(kBase, 'a');
  EXPECT_EQ(drain_w_com(kBase, 200), 0);
  EXPECT_NE(inportb(kLsr) & 0x40, 0);
  EXPECT_GE(now(), serial().last_sent_end_ns());
  pc.uart().set_transmitter_stuck(true);
  outportb(kBase, 'b');
  EXPECT_EQ(drain_w_com(kBase, 5), 1);
}

}  // namespace
