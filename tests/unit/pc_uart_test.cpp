// The 8250/16550 model against a scripted line, on a clock that moves only when told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/uart8250.h"
#include "support/scripted_serial.h"
#include "support/virtual_pc.h"

namespace {

using pc::Parity;
using testing_pc::ScriptedSerial;

constexpr uint16_t RBR = 0, IER = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6,
                   SCR = 7;
constexpr uint8_t DR = 0x01, OE = 0x02, PE = 0x04, FE = 0x08, BI = 0x10, THRE = 0x20,
                  TEMT = 0x40;

struct UartFixture : ::testing::Test {
  pc::VirtualClock clock{0};
  ScriptedSerial serial{clock};
  std::vector<std::string> failures;
  int activity = 0;
  pc::Uart8250 uart{clock, serial, [this](const std::string& t) { failures.push_back(t); },
                    [this] { ++activity; }};

  uint8_t in(uint16_t off) { return uart.read(off); }
  void out(uint16_t off, uint8_t v) { uart.write(off, v); }
  void set_divisor(uint16_t d) {
    const uint8_t lcr = in(LCR);
    out(LCR, lcr | 0x80);
    out(RBR, d & 0xFF);
    out(IER, d >> 8);
    out(LCR, lcr);
  }
  // What the system's start-up does: divisor 6, 8N1, FIFOs on and cleared, DTR and RTS.
  void program_19200_8n1() {
    out(LCR, 0x80);
    out(RBR, 6);
    out(IER, 0);
    out(LCR, 0x03);
    out(FCR, 0x07);
    out(MCR, 0x03);
  }
  uint8_t lsr() { return in(LSR); }
};

TEST_F(UartFixture, DivisorSelectsBaudAndIsReadBackThroughDlab) {
  struct Case {
    uint16_t divisor;
    uint32_t baud;
  } cases[] = {{6, 19200}, {12, 9600}, {384, 300}, {1, 115200}, {3, 38400}, {0x417, 110},
               {0, 0}};
  for (const Case& c : cases) {
    set_divisor(c.divisor);
    EXPECT_EQ(serial.line().baud, c.baud) << "divisor " << c.divisor;
    out(LCR, 0x83);
    EXPECT_EQ(in(RBR), c.divisor & 0xFF);
    EXPECT_EQ(in(IER), c.divisor >> 8);
    out(LCR, 0x03);
  }
}

TEST_F(UartFixture, LineControlSelectsWordLengthStopBitsAndParity) {
  struct Case {
    uint8_t lcr;
    uint8_t data, stop;
    Parity parity;
  } cases[] = {
      {0x03, 8, 1, Parity::None}, {0x0B, 8, 1, Parity::Odd},   {0x1B, 8, 1, Parity::Even},
      {0x2B, 8, 1, Parity::Mark}, {0x3B, 8, 1, Parity::Space}, {0x07, 8, 2, Parity::None},
      {0x00, 5, 1, Parity::None}, {0x02, 7, 1, Parity::None},  {0x1A, 7, 1, Parity::Even},
      // the even and stick bits without the enable bit leave parity off
      {0x13, 8, 1, Parity::None}, {0x33, 8, 1, Parity::None},
  };
  for (const Case& c : cases) {
    out(LCR, c.lcr);
    SCOPED_TRACE(testing::Message() << "LCR " << std::hex << int(c.lcr));
    EXPECT_EQ(serial.line().data_bits, c.data);
    EXPECT_EQ(serial.line().stop_bits, c.stop);
    EXPECT_EQ(serial.line().parity, c.parity);
    EXPECT_EQ(in(LCR), c.lcr);
  }
}

TEST_F(UartFixture, BackEndIsReconfiguredOnlyWhenTheSettingsChange) {
  program_19200_8n1();
  const size_t n = serial.configs().size();
  set_divisor(6);          // same divisor again, DLAB on and off
  out(LCR, 0x03);          // same frame
  out(LCR, 0x43);          // break: not a line setting
  out(LCR, 0x03);
  out(MCR, 0x0B);
  EXPECT_EQ(serial.configs().size(), n);
  out(LCR, 0x1B);          // even parity
  set_divisor(12);
  ASSERT_EQ(serial.configs().size(), n + 2);
  EXPECT_EQ(serial.configs().back().parity, Parity::Even);
  EXPECT_EQ(serial.configs().back().baud, 9600u);
}

TEST_F(UartFixture, BreakIsForwardedOnItsEdgesOnly) {
  program_19200_8n1();
  clock.advance(1000);
  out(LCR, 0x43);
  out(LCR, 0x43);
  clock.advance(200000000);
  out(LCR, 0xC3);   // DLAB on during the break: still the same break
  out(LCR, 0x43);
  out(LCR, 0x03);
  out(LCR, 0x03);
  ASSERT_EQ(serial.breaks().size(), 2u);
  EXPECT_TRUE(serial.breaks()[0].on);
  EXPECT_FALSE(serial.breaks()[1].on);
  EXPECT_EQ(serial.breaks()[1].t_ns - serial.breaks()[0].t_ns, 200000000u);
  EXPECT_EQ(in(LCR), 0x03);
}

TEST_F(UartFixture, ModemControlDrivesDtrAndRtsOnChange) {
  out(MCR, 0x03);
  out(MCR, 0x0B);   // OUT2 alone: no change on the line
  out(MCR, 0x01);
  out(MCR, 0x11);   // loop-back holds the outputs inactive
  out(MCR, 0x03);
  std::vector<std::pair<bool, bool>> seen;
  for (const auto& m : serial.modem()) seen.push_back({m.dtr, m.rts});
  // The first call tells the freshly opened device the power-on state.
  const std::vector<std::pair<bool, bool>> want = {
      {false, false}, {true, true}, {true, false}, {false, false}, {true, true}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(in(MCR), 0x03);
}

TEST_F(UartFixture, LoopBackReturnsTransmittedBytesAfterTheirCharacterTime) {
  program_19200_8n1();
  out(MCR, 0x1F);   // loop-back, all outputs on
  EXPECT_EQ(in(MSR) & 0xF0, 0xF0);   // CTS, DSR, RI, DCD from RTS, DTR, OUT1, OUT2
  serial.add("z", 0);                 // the line's bytes do not reach the receiver
  const uint64_t ch = ScriptedSerial::char_ns(19200);
  out(RBR, 'A');
  clock.advance(ch - 1);
  EXPECT_EQ(lsr() & DR, 0);
  clock.advance(1);
  EXPECT_EQ(lsr() & (DR | TEMT), DR | TEMT);
  EXPECT_EQ(in(RBR), 'A');
  EXPECT_EQ(lsr() & DR, 0);
  EXPECT_TRUE(serial.sent().empty());
  out(MCR, 0x13);
  EXPECT_EQ(in(MSR), 0x3C);   // RI went off (TERI), DCD changed (DDCD), CTS and DSR stay
  EXPECT_EQ(in(MSR), 0x30);   // deltas clear on read
}

TEST_F(UartFixture, ErrorBitsOfAFlaggedByteShowOnceAndTheByteStaysForRbr) {
  struct Case {
    pc::RxChar c;
    uint8_t bits;
  } cases[] = {
      {{0x41, true, false, false, false}, PE},
      {{0x42, false, true, false, false}, FE},
      {{0x43, false, false, true, false}, OE},
      {{0x00, false, true, false, true}, FE | BI},
  };
  program_19200_8n1();
  for (const Case& c : cases) {
    serial.add_char(c.c, clock.peek() + 10);
    clock.advance(10);
    EXPECT_EQ(lsr() & (DR | OE | PE | FE | BI), DR | c.bits);
    EXPECT_EQ(lsr() & (DR | OE | PE | FE | BI), DR) << "cleared by the first read";
    EXPECT_EQ(in(RBR), c.c.value);
    EXPECT_EQ(lsr() & DR, 0);
  }
}

TEST_F(UartFixture, ErrorBitsStayUntilLsrIsReadEvenWhenTheByteIsTaken) {
  program_19200_8n1();
  pc::RxChar bad;
  bad.value = 'x';
  bad.parity_error = true;
  serial.add_char(bad, 5);
  serial.add_at("y", 6, 0);
  clock.advance(10);
  EXPECT_EQ(in(RBR), 'x');
  EXPECT_EQ(lsr() & (DR | PE), DR | PE);
  EXPECT_EQ(in(RBR), 'y');
  EXPECT_EQ(lsr() & (DR | PE), 0);
}

TEST_F(UartFixture, RbrReadWithNothingWaitingGivesTheLastByteAgain) {
  program_19200_8n1();
  EXPECT_EQ(in(RBR), 0);
  serial.add("Q", 1);
  clock.advance(1);
  EXPECT_EQ(in(RBR), 'Q');
  EXPECT_EQ(in(RBR), 'Q');
  EXPECT_EQ(lsr() & DR, 0);
}

TEST_F(UartFixture, OnlyBytesThatHaveArrivedAreSeenInOrder) {
  program_19200_8n1();
  const uint64_t ch = ScriptedSerial::char_ns(19200);
  const uint64_t last = serial.add("DCL", ch, ch);
  std::string got;
  std::vector<uint64_t> seen_at;
  while (clock.peek() <= last + 1000) {
    if (lsr() & DR) {
      got.push_back(static_cast<char>(in(RBR)));
      seen_at.push_back(clock.peek());
    }
    clock.advance(1000);
  }
  EXPECT_EQ(got, "DCL");
  ASSERT_EQ(seen_at.size(), 3u);
  EXPECT_GE(seen_at[0], ch);
  EXPECT_LT(seen_at[0], ch + 1000);
  EXPECT_GE(seen_at[2], last);
  serial.add_at("b", clock.peek() + 500, 0);
  serial.add_at("a", clock.peek() + 400, 0);
  clock.advance(399);
  EXPECT_EQ(lsr() & DR, 0);
  clock.advance(200);
  EXPECT_EQ(in(RBR), 'a');
  EXPECT_EQ(in(RBR), 'b');
}

TEST_F(UartFixture, FullFifoLosesBytesAndTheNextStoredOneCarriesOverrun) {
  program_19200_8n1();
  std::string burst;
  for (int i = 0; i < 18; ++i) burst.push_back(static_cast<char>('a' + i));
  serial.add_at(burst, 100, 1);            // 18 bytes arrive before anyone looks
  serial.add_at("Z", 1000000, 0);          // and one long after
  clock.advance(500);
  std::string got;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(lsr() & (DR | OE), DR);
    got.push_back(static_cast<char>(in(RBR)));
  }
  EXPECT_EQ(got, burst.substr(0, 16));
  EXPECT_EQ(lsr() & DR, 0);
  clock.advance(1000000);
  EXPECT_EQ(lsr() & (DR | OE), DR | OE);
  EXPECT_EQ(in(RBR), 'Z');
  EXPECT_EQ(activity, 19) << "every byte that came in, lost or not";
}

// A line whose characters can wait outside the UART (the simulated instrument, a device
// driver's buffer) keeps them while the FIFO is full: a program held up by its host finds
// them all, in order, and none flagged, with the FIFO or without.
TEST_F(UartFixture, AHoldingLineLosesNothingToAFullFifo) {
  for (uint8_t fcr : {0x07, 0x00}) {
    SCOPED_TRACE(fcr);
    program_19200_8n1();
    out(FCR, fcr);
    serial.set_holding(true);
    std::string burst;
    for (int i = 0; i < 40; ++i) burst.push_back(static_cast<char>('A' + i));
    serial.add_at(burst, clock.peek() + 100, 1);   // all due before anyone looks
    clock.advance(1000);
    std::string got;
    while (lsr() & DR) {
      EXPECT_EQ(lsr() & (OE | PE | FE), 0);
      got.push_back(static_cast<char>(in(RBR)));
    }
    EXPECT_EQ(got, burst);
  }
}

TEST_F(UartFixture, WithoutFifoANewByteOverwritesTheHoldingRegister) {
  program_19200_8n1();
  out(FCR, 0x00);
  serial.add_at("12", 10, 1);
  clock.advance(20);
  EXPECT_EQ(lsr() & (DR | OE), DR | OE);
  EXPECT_EQ(in(RBR), '2');
  EXPECT_EQ(lsr() & DR, 0);
}

TEST_F(UartFixture, FifoControlEnablesAndClears) {
  program_19200_8n1();
  EXPECT_EQ(in(IIR), 0xC1);   // FIFOs on, no interrupt pending
  serial.add_at("abc", 1, 0);
  clock.advance(2);
  EXPECT_EQ(lsr() & DR, DR);
  out(FCR, 0x03);             // clear the receive FIFO
  EXPECT_EQ(lsr() & DR, 0);
  out(FCR, 0x00);
  EXPECT_EQ(in(IIR), 0x01);
  out(IER, 0x01);             // data interrupt enabled: IIR names waiting data
  serial.add_at("d", clock.peek() + 1, 0);
  clock.advance(1);
  EXPECT_EQ(in(IIR), 0x04);
  out(SCR, 0x5A);
  EXPECT_EQ(in(SCR), 0x5A);
}

struct TimingCase {
  uint16_t divisor;
  uint8_t lcr;
  uint64_t char_ns;   // frame bits * divisor / 115200 s, rounded up
};

class UartTiming : public UartFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(UartTiming, TransmitterHoldsEachByteForItsCharacterTime) {
  const TimingCase& c = GetParam();
  out(LCR, c.lcr);
  set_divisor(c.divisor);
  out(FCR, 0x07);
  clock.advance(1000);
  const uint64_t t0 = clock.peek();
  out(RBR, 'A');
  out(RBR, 'B');   // waits in the holding register while A is shifted out
  EXPECT_EQ(lsr() & (THRE | TEMT), 0);
  clock.advance(c.char_ns - 1);
  EXPECT_EQ(lsr() & (THRE | TEMT), 0);
  clock.advance(1);
  EXPECT_EQ(lsr() & (THRE | TEMT), THRE);   // B moved into the shift register
  clock.advance(c.char_ns - 1);
  EXPECT_EQ(lsr() & TEMT, 0);
  clock.advance(1);
  EXPECT_EQ(lsr() & (THRE | TEMT), THRE | TEMT);
  ASSERT_EQ(serial.sent_text(), "AB");
  EXPECT_EQ(serial.sent()[0].t_ns, t0);
  EXPECT_EQ(serial.sent()[1].t_ns, t0 + c.char_ns);
  EXPECT_EQ(activity, 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, UartTiming,
                         ::testing::Values(TimingCase{6, 0x03, 520834},      // 19200 8N1
                                           TimingCase{384, 0x03, 33333334},  // 300 8N1
                                           TimingCase{6, 0x1B, 572917},      // 19200 8E1
                                           TimingCase{6, 0x07, 572917},      // 19200 8N2
                                           TimingCase{12, 0x04, 781250}));   // 9600 5 bits 1.5 stop

TEST_F(UartFixture, ZeroDivisorHoldsTheByteUntilThereIsABitClock) {
  program_19200_8n1();
  set_divisor(0);
  EXPECT_EQ(serial.line().baud, 0u);
  out(RBR, 'x');
  clock.advance(1000000000);
  EXPECT_EQ(lsr() & (THRE | TEMT), 0);
  EXPECT_TRUE(serial.sent().empty());
  set_divisor(6);
  EXPECT_EQ(serial.sent_text(), "x");
  clock.advance(520834);
  EXPECT_EQ(lsr() & TEMT, TEMT);
}

TEST_F(UartFixture, StuckTransmitterNeverEmpties) {
  program_19200_8n1();
  uart.set_transmitter_stuck(true);
  out(RBR, 'x');
  clock.advance(10000000000ull);
  EXPECT_EQ(lsr() & TEMT, 0);
  uart.set_transmitter_stuck(false);
  EXPECT_EQ(lsr() & TEMT, 0);
  clock.advance(520834);
  EXPECT_EQ(lsr() & TEMT, TEMT);
}

// The device is opened at the first register access and keeps its own settings until the
// system programs the UART: the chip's power-on 9600 baud never reaches it, not even for an
// instant (an instrument's answer arriving then would be garbled).
TEST_F(UartFixture, BackEndOpensAtTheFirstRegisterAccessAndTakesOnlyProgrammedSettings) {
  EXPECT_EQ(serial.open_calls(), 0);
  in(SCR);
  in(MCR);
  EXPECT_EQ(serial.open_calls(), 1);
  EXPECT_TRUE(serial.configs().empty());
  program_19200_8n1();
  EXPECT_EQ(serial.open_calls(), 1);
  ASSERT_FALSE(serial.configs().empty());
  for (const pc::LineSettings& c : serial.configs()) EXPECT_NE(c.baud, 9600u);
  EXPECT_EQ(serial.configs().back(), (pc::LineSettings{19200, 8, 1, Parity::None}));
  EXPECT_TRUE(failures.empty());
}

TEST_F(UartFixture, DeviceThatCannotBeOpenedIsReportedAndTriedAgainAtTheNextBreak) {
  const std::string why = " Can't open /dev/ttyUSB0: Permission denied";
  serial.fail_open(why);
  program_19200_8n1();
  ASSERT_EQ(failures, std::vector<std::string>{why});
  // Without a device: no data, writes dropped, but the transmitter keeps its timing.
  serial.add_at("x", 0, 0);
  out(RBR, 'a');
  EXPECT_EQ(lsr() & (DR | TEMT), 0);
  clock.advance(520834);
  EXPECT_EQ(lsr() & (DR | TEMT), TEMT);
  EXPECT_EQ(serial.open_calls(), 1);
  out(LCR, 0x43);   // break: try again, still no device
  out(LCR, 0x03);
  EXPECT_EQ(serial.open_calls(), 2);
  EXPECT_EQ(failures.size(), 2u);
  serial.fail_open("");
  out(LCR, 0x43);
  EXPECT_EQ(serial.open_calls(), 3);
  EXPECT_EQ(failures.size(), 2u);
  EXPECT_EQ(serial.configs().back().baud, 19200u);
  ASSERT_FALSE(serial.breaks().empty());
  EXPECT_TRUE(serial.breaks().back().on);
  EXPECT_TRUE(serial.modem().back().dtr);
  out(LCR, 0x03);
  out(RBR, 'b');
  EXPECT_EQ(serial.sent_text(), "b");
  EXPECT_EQ(in(RBR), 'x');
}

TEST_F(UartFixture, LostDeviceIsReportedOnceAndLookedForAtMostOnceASecond) {
  program_19200_8n1();
  serial.fail_now(" Lost /dev/ttyUSB0: Input/output error");
  lsr();
  lsr();
  ASSERT_EQ(failures, std::vector<std::string>{" Lost /dev/ttyUSB0: Input/output error"});
  const int opens = serial.open_calls();
  clock.advance(500000000);
  out(RBR, 'a');
  EXPECT_EQ(serial.open_calls(), opens);
  clock.advance(500000000);
  out(RBR, 'b');   // a second after the loss: found again, and this byte goes out
  EXPECT_EQ(serial.open_calls(), opens + 1);
  clock.advance(520834);
  EXPECT_EQ(serial.sent_text(), "b");
  EXPECT_EQ(failures.size(), 1u);
}

// While the device is lost the receiver holds a stand-in that every status reading flags
// (no receiver may take it for a character that came) and the modem lines are down; both
// end when the device is opened again.
TEST_F(UartFixture, ALostDeviceDropsTheModemLinesAndItsStandInIsAlwaysFlagged) {
  program_19200_8n1();
  EXPECT_EQ(in(MSR) & 0xB0, 0xB0);   // CTS, DSR, DCD
  serial.fail_now(" Lost /dev/ttyUSB0: Input/output error");
  EXPECT_EQ(in(MSR) & 0xF0, 0);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(lsr() & (DR | 0x08), DR | 0x08) << n;
  in(RBR);
  EXPECT_EQ(lsr() & (DR | 0x08), DR | 0x08);   // another stands in at once
  clock.advance(1000000000);
  out(RBR, 'a');   // found again
  EXPECT_EQ(in(MSR) & 0xB0, 0xB0);
  EXPECT_EQ(lsr() & (DR | 0x08), 0);
}

TEST_F(UartFixture, FailedQuietRetryDoesNotRepeatTheReport) {
  program_19200_8n1();
  serial.fail_now(" Lost /dev/ttyUSB0: Input/output error");
  serial.fail_open(" Can't open /dev/ttyUSB0: No such file or directory");
  lsr();
  clock.advance(1000000000);
  out(RBR, 'a');
  EXPECT_EQ(failures.size(), 1u);
  out(LCR, 0x43);   // a break retry says why it failed
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[1], " Can't open /dev/ttyUSB0: No such file or directory");
}

TEST(VirtualPcSerial, UartAtComBaseTalksToTheScriptedLine) {
  testing_pc::VirtualPc pc;
  pc.serial().set_responder([](ScriptedSerial& s, const std::string& line) {
    if (line == "ID?\r") s.reply("TDS\r");
  });
  pc.bus().out(0x3FB, 0x80);
  pc.bus().out(0x3F8, 6);
  pc.bus().out(0x3F9, 0);
  pc.bus().out(0x3FB, 0x03);
  for (char ch : std::string("ID?\r")) {
    while (!(pc.bus().in(0x3FD) & TEMT)) {
    }
    pc.bus().out(0x3F8, static_cast<uint8_t>(ch));
  }
  std::string got;
  while (got.size() < 4) {
    if (pc.bus().in(0x3FD) & DR) got.push_back(static_cast<char>(pc.bus().in(0x3F8)));
  }
  EXPECT_EQ(got, "TDS\r");
  EXPECT_EQ(pc.serial().lines(), std::vector<std::string>{"ID?\r"});
  EXPECT_GT(pc.machine().last_serial_activity_ns(), pc.serial().last_sent_end_ns());
  EXPECT_TRUE(pc.serial_failures().empty());
}

TEST(VirtualPcSerial, FailureTextsAreKept) {
  testing_pc::VirtualPc pc;
  pc.serial().fail_open(" Can't open /dev/ttyS0: No such file or directory");
  pc.bus().in(0x3FD);
  EXPECT_EQ(pc.serial_failures(),
            std::vector<std::string>{" Can't open /dev/ttyS0: No such file or directory"});
}

}  // namespace
