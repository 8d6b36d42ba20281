// Negotiation of the serial settings against scripted instruments: found at once, found
// late with an odd line end, not found; the UART's parity and speed follow the instrument
// only once the command announcing the change has left the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/port_bus.h"
#include "scope/scope.h"
#include "support/link_fixture.h"

namespace {

using pc::Parity;
using testing_link::count_text;
using testing_link::ends_with;
using testing_link::LinkTest;

constexpr uint16_t kBase = 0x3F8;

// Presses a key whenever the program does nothing but wait for one.
struct KeyWhenAsked final : pc::PollHook {
  testing_pc::VirtualPc& pc;
  explicit KeyWhenAsked(testing_pc::VirtualPc& p) : pc(p) { p.machine().add_poll_hook(this); }
  void poll(pc::Machine&, bool waiting_for_key) override {
    if (waiting_for_key && !pc.keys().waiting()) pc.keys().press('k');
  }
};

// The commands that follow a found probe, the first with the line end `term_end`; the flow
// control, after the pause for the switch of speed, is asked back.
std::string set_up_commands(const std::string& term_end) {
  return "RS232:TRAN:TERM CR" + term_end +
         "RS232:PAR NON\rRS232:BAUD 19200\rRS232:HARDF OFF\rRS232:SOFTF OFF\rRS232:HARDF?\r"
         "DAT:ENC RIB\rRS232:BAUD?\r";
}

// An instrument at `baud` and `parity` that answers a probe only when it ends with
// `line_end`, takes the RS232 commands, and then answers at 19200 baud without parity.
class Negotiation : public LinkTest {
 protected:
  void instrument(uint32_t baud, Parity parity, std::string line_end) {
    baud_ = baud;
    parity_ = parity;
    line_end_ = std::move(line_end);
    serial().set_responder([this](testing_pc::ScriptedSerial& s, const std::string& line) {
      bool heard = s.line().baud == baud_ && s.line().parity == parity_;
      if (!heard) return;
      const std::string probe = "RS232:BAUD?" + line_end_;
      if (line.size() >= probe.size() && line.compare(line.size() - probe.size(), probe.size(), probe) == 0)
        s.reply(std::to_string(baud_) + "\r", 1000000, baud_);
      else if (line == "RS232:HARDF?\r")
        s.reply("OFF\r", 1000000, baud_);
      else if (line.find("RS232:PAR NON") != std::string::npos)
        parity_ = Parity::None;
      else if (line.find("RS232:BAUD 19200") != std::string::npos) {
        baud_ = 19200;
        line_end_ = "\r";
      }
    });
    serial().set_line_end("\r");
  }
  // Everything sent from the first set-up command on.
  std::string after_probes() {
    std::string sent = serial().sent_text();
    size_t from = sent.find("RS232:TRAN");
    return from == std::string::npos ? std::string() : sent.substr(from);
  }
  size_t probes() {
    std::string sent = serial().sent_text();
    return count_text(sent.substr(0, sent.find("RS232:TRAN")), "RS232:BAUD?");
  }

  uint32_t baud_ = 0;
  Parity parity_ = Parity::None;
  std::string line_end_;
};

// After each change of speed the search lets the line settle 40 ms before the next probe.
TEST_F(Negotiation, EachNewSpeedSettlesBeforeItsFirstProbe) {
  instrument(4800, Parity::None, "\r");
  struct SpeedChanges final : pc::PollHook {
    testing_pc::VirtualPc& pc;
    uint32_t baud = 0;
    std::vector<std::pair<uint32_t, uint64_t>> seen;   // new baud rate, when first polled
    explicit SpeedChanges(testing_pc::VirtualPc& p) : pc(p) { p.machine().add_poll_hook(this); }
    void poll(pc::Machine&, bool) override {
      if (pc.serial().line().baud == baud) return;
      baud = pc.serial().line().baud;
      seen.push_back({baud, pc.clock().peek()});
    }
  } changes(pc);
  changes.baud = serial().line().baud;
  EXPECT_EQ(init_TDS2024(), 0);
  ASSERT_GE(changes.seen.size(), 2u);   // 9600, then 4800
  for (const auto& [baud, at] : changes.seen) {
    if (baud == 19200) continue;   // the switch after the search has no pause
    uint64_t first = 0;
    for (const auto& b : serial().sent())
      if (b.line.baud == baud && b.t_ns > at) {
        first = b.t_ns;
        break;
      }
    EXPECT_GE(first - at, 39 * testing_link::kMs) << baud;
  }
}

TEST_F(Negotiation, FindsAnInstrumentAt19200WithTheFirstProbe) {
  instrument(19200, Parity::None, "\r");
  EXPECT_EQ(init_TDS2024(), 0);
  EXPECT_EQ(probes(), 1u);
  EXPECT_TRUE(ends_with(Msg0s, "seting... Speed:19200, ")) << "[" << Msg0s << "]";
  EXPECT_EQ(after_probes(), set_up_commands("\r"));
  EXPECT_EQ(Speed, 7);
  EXPECT_EQ(pc.uart().line_settings(), (pc::LineSettings{19200, 8, 1, Parity::None}));
}

TEST_F(Negotiation, FindsALfCrInstrumentAt4800After36Probes) {
  instrument(4800, Parity::None, "\n\r");
  EXPECT_EQ(init_TDS2024(), 0);
  EXPECT_EQ(probes(), 36u);
  // Line 0 scrolls: the time-outs of the silent probes push the first labels off.
  EXPECT_NE(std::string(Msg0s).find(" Time out ! 4800,  Time out !"), std::string::npos)
      << "[" << Msg0s << "]";
  EXPECT_EQ(std::string(Msg0s).find("2400"), std::string::npos);
  EXPECT_EQ(after_probes(), set_up_commands("\n\r"));
  EXPECT_EQ(Speed, 7);
}

// Found with even parity at 9600: "RS232:PAR NON" still goes out with even parity, the next
// command without; "RS232:BAUD 19200" goes out whole at 9600 and the UART changes its speed
// only once its last character has left.
TEST_F(Negotiation, SetsTheUartsParityAndSpeedOnceEachCommandHasLeft) {
  instrument(9600, Parity::Even, "\r");
  pc.bus().record(true);
  EXPECT_EQ(init_TDS2024(), 0);
  auto settings_of = [&](const std::string& command) {
    std::string sent = serial().sent_text();
    size_t at = sent.rfind(command);
    EXPECT_NE(at, std::string::npos) << command;
    std::vector<pc::LineSettings> s;
    for (size_t i = at; i < at + command.size(); ++i) s.push_back(serial().sent()[i].line);
    return s;
  };
  const pc::LineSettings even9600{9600, 8, 1, Parity::Even}, none9600{9600, 8, 1, Parity::None},
      none19200{19200, 8, 1, Parity::None};
  EXPECT_EQ(settings_of("RS232:PAR NON\r"), std::vector<pc::LineSettings>(14, even9600));
  EXPECT_EQ(settings_of("RS232:BAUD 19200\r"), std::vector<pc::LineSettings>(17, none9600));
  EXPECT_EQ(settings_of("RS232:HARDF OFF\r"), std::vector<pc::LineSettings>(16, none19200));

  // In the register accesses: after the CR of each of the two commands, the transmitter is
  // seen empty before line control changes.
  const auto& log = pc.bus().log();
  for (const std::string command : {"RS232:PAR NON\r", "RS232:BAUD 19200\r"}) {
    size_t k = 0, matched = 0;
    for (; k < log.size() && matched < command.size(); ++k)
      if (log[k].write && log[k].port == kBase)
        matched = static_cast<uint8_t>(command[matched]) == log[k].value ? matched + 1 : 0;
    ASSERT_EQ(matched, command.size()) << command;
    bool empty_seen = false;
    for (; k < log.size() && !(log[k].write && log[k].port == kBase + 3); ++k)
      if (!log[k].write && log[k].port == kBase + 5 && (log[k].value & 0x40)) empty_seen = true;
    EXPECT_TRUE(empty_seen) << command;
  }
}

TEST_F(Negotiation, GivesUpAfter112ProbesAndAKey) {
  serial().set_silent(true);
  KeyWhenAsked asked(pc);
  EXPECT_EQ(init_TDS2024(), 1);
  // Whole probes also at 600 and 300 baud, where a character outlasts 11 ms.
  EXPECT_EQ(count_text(serial().sent_text(), "RS232:BAUD?"), 112u);
  EXPECT_EQ(std::string(Msg1s).find("Can't send Com"), std::string::npos) << Msg1s;
  EXPECT_TRUE(ends_with(Msg0s, " # Can't found TDS2024 ! (Hit any key) #"));
  EXPECT_FALSE(pc.keys().waiting());
  EXPECT_EQ(Speed, 0);
  EXPECT_EQ(pc.uart().line_settings(), (pc::LineSettings{300, 8, 1, Parity::Even}));
}

// The rest of an answer garbled at other settings, still coming in while the next probe
// goes out, is no answer to that probe.
TEST_F(Negotiation, WhatArrivedBeforeAProbeWentOutIsNoAnswerToIt) {
  serial().add("x\r", 3000000, 10000);   // during the first probe
  KeyWhenAsked asked(pc);
  EXPECT_EQ(init_TDS2024(), 1);
  EXPECT_TRUE(ends_with(Msg0s, " # Can't found TDS2024 ! (Hit any key) #"));
}

TEST_F(Negotiation, ReportsAnInstrumentThatStopsAnsweringAfterTheSwitch) {
  bool answered = false;
  serial().set_responder([&](testing_pc::ScriptedSerial& s, const std::string& line) {
    if (line == "RS232:BAUD?\r" && !answered) {
      answered = true;
      s.reply("19200\r");
    }
    if (line == "RS232:HARDF?\r") s.reply("OFF\r");
  });
  KeyWhenAsked asked(pc);
  EXPECT_EQ(init_TDS2024(), 1);
  EXPECT_TRUE(ends_with(Msg0s, " # Communication Error TDS2024 ! (Hit any key) #"));
}

}  // namespace
