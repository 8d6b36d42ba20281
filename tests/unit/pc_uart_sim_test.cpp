// The UART with the simulated instrument behind it: what the system sees of the
// instrument through the registers, at matching and at mismatched line settings.
#include <gtest/gtest.h>

#include <string>

#include "sim/sim_backend.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "sim/scenario.h"

namespace {

constexpr uint16_t RBR = 0, IER = 1, FCR = 2, LCR = 3, MCR = 4, LSR = 5;
constexpr uint8_t DR = 0x01, ERRORS = 0x0E, TEMT = 0x40;

// A virtual clock, the instrument of a scenario, and the UART in front of it.
struct SimLink {
  explicit SimLink(const sim::Scenario& s = sim::Scenario()) : instrument(s) {}
  pc::VirtualClock clock{1000};
  sim::Instrument instrument;
  sim::SimBackend line{instrument};
  pc::Uart8250 uart{clock, line};

  // As the system's start-up: divisor, line control, FIFOs, DTR and RTS, then a break.
  void program(uint16_t divisor, uint8_t lcr) {
    uart.write(LCR, 0x80);
    uart.write(RBR, divisor & 0xFF);
    uart.write(IER, divisor >> 8);
    uart.write(LCR, lcr);
    uart.write(FCR, 0x07);
    uart.write(MCR, 0x03);
    uart.write(LCR, lcr | 0x40);
    clock.advance(200000000);
    uart.write(LCR, lcr);
  }
  void send(const std::string& s) {
    for (char c : s) {
      while (!(uart.read(LSR) & TEMT)) {
      }
      uart.write(RBR, static_cast<uint8_t>(c));
    }
  }
  // Everything received within `ms` milliseconds, or up to a CR; `errors` gathers the
  // LSR error bits seen on the way.
  std::string receive(unsigned ms, bool to_cr, uint8_t* errors = nullptr) {
    std::string got;
    const uint64_t end = clock.peek() + ms * 1000000ull;
    while (clock.peek() < end) {
      const uint8_t lsr = uart.read(LSR);
      if (!(lsr & DR)) continue;
      if (errors) *errors |= lsr & ERRORS;
      got.push_back(static_cast<char>(uart.read(RBR)));
      if (to_cr && got.back() == '\r') break;
    }
    return got;
  }
};

TEST(UartSim, WakeUpAnswerFollowsTheBreak) {
  SimLink link;
  link.program(6, 0x03);
  uint8_t errors = 0;
  EXPECT_EQ(link.receive(100, false, &errors), std::string("DCL\0\r", 5));
  EXPECT_EQ(errors, 0);
}

TEST(UartSim, QueryIsAnsweredWithALine) {
  SimLink link;
  link.program(6, 0x03);
  link.receive(100, false);
  link.send("SEL?\r");
  const std::string reply = link.receive(200, true);
  EXPECT_EQ(reply.rfind(":SELECT:CH1 ", 0), 0u) << reply;
  EXPECT_EQ(reply.back(), '\r');
}

TEST(UartSim, MismatchedSettingsDoNotGiveTheAnswer) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    const char* what;
  } cases[] = {{12, 0x03, "9600 8N1"}, {6, 0x1B, "19200 8E1"}, {3, 0x03, "38400 8N1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimLink link;
    link.program(c.divisor, c.lcr);
    uint8_t errors = 0;
    const std::string got = link.receive(100, false, &errors);
    EXPECT_TRUE(got != std::string("DCL\0\r", 5) || errors != 0) << got;
  }
}

}  // namespace
