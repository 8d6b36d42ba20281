// The simulated instrument's protocol engine, driven through its serial-line calls with
// explicit times: wake-up, replies, set commands, line ends, line settings and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/instrument.h"
#include "support/sim_pc_end.h"

namespace {

using sim::Instrument;
using sim::Scenario;

using testing_sim::Arrival;
using testing_sim::PcEnd;
using testing_sim::kMs;
using testing_sim::line_8n1;

// The settings the replies below describe.
Scenario reference_scenario() {
  Scenario s;
  s.channel[0].probe = 10;
  s.channel[0].volts_per_div = 1.0;
  s.channel[0].position = -3.0;
  s.channel[0].coupling = sim::Coupling::DC;
  s.channel[1].on = true;
  s.channel[2].on = false;
  s.channel[3].on = false;
  s.time_per_div = 5.0e-4;
  s.horizontal_position = 0.0;
  s.trigger_source = sim::TriggerSource::CH1;
  s.trigger_level = 0.2;
  return s;
}

const std::string kWakeup = std::string("DCL") + '\0' + "\r";

TEST(SimInstrument, AnswersTheWakeUpSoonAfterABreakEnds) {
  PcEnd pc(Scenario{});
  pc.send_break();
  const uint64_t break_end = pc.now;
  std::vector<Arrival> got = pc.collect(50 * kMs);
  ASSERT_EQ(PcEnd::text(got), kWakeup);
  // The viewer's timed receiver wants the first character before the next 55 ms tick.
  EXPECT_LE(got[0].t - break_end, 2 * kMs);
  for (const Arrival& a : got) EXPECT_FALSE(a.ch.framing_error || a.ch.parity_error);
}

TEST(SimInstrument, WakesUpWhenThePortIsOpenedAndNotAfterAGlitch) {
  PcEnd pc(Scenario{});
  pc.inst.pc_port_opened(pc.now);
  EXPECT_EQ(PcEnd::text(pc.collect(20 * kMs)), kWakeup);
  // A space shorter than one character is a garbled character, not a break.
  pc.send_break(100000);
  EXPECT_EQ(PcEnd::text(pc.collect(20 * kMs)), "");
}

TEST(SimInstrument, RepliesWithLongHeadersToEveryLineEnd) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"SEL?", ":SELECT:CH1 1;CH2 1;CH3 0;CH4 0;MATH 0;REFA 0;REFB 0;REFC 0;REFD 0"},
      {"CH1?", ":CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 1.0E0;POSITION -3.0E0;"
               "COUPLING DC;BANDWIDTH OFF;INVERT OFF"},
      {"HOR:MAI?", ":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 0.0E0"},
      {"horizontal:main?", ":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 0.0E0"},
      {"TRIG:MAI:EDGE:SOU?", ":TRIGGER:MAIN:EDGE:SOURCE CH1"},
      {"TRIG:MAI:LEV?", ":TRIGGER:MAIN:LEVEL 2.0E-1"},
      {"RS232:BAUD?", ":RS232:BAUD 19200"},
      {"DAT:SOU?", ":DATA:SOURCE CH1"},
  };
  for (const char* end : {"\r", "\n", "\r\n", "\n\r"}) {
    PcEnd pc(reference_scenario());
    for (const Case& c : cases)
      EXPECT_EQ(pc.reply_to(std::string(c.command) + end), std::string(c.reply) + "\r")
          << c.command << " ended by " << (end[0] == '\r' ? "CR" : "LF") << end[1];
  }
}

TEST(SimInstrument, SetCommandsAreNotAnswered) {
  PcEnd pc(reference_scenario());
  for (const char* c : {"DAT:SOU CH2\r", "DAT:ENC RIB\r", "RS232:HARDF OFF\r", "RS232:SOFTF OFF\r",
                        "RS232:PAR NON\r", "RS232:TRAN:TERM CR\r", "RS232:BAUD 19200\r",
                        "NOSUCH:THING 5\r", "FOO?\r"})
    EXPECT_EQ(pc.reply_to(c, 100 * kMs), "") << c;
  EXPECT_EQ(pc.inst.data_source(), 1u);
  EXPECT_EQ(pc.reply_to("DATA:SOURCE?\r"), ":DATA:SOURCE CH2\r");
}

TEST(SimInstrument, SendsTheRecordOfTheSelectedChannelAsABlock) {
  Scenario s = reference_scenario();
  s.channel[0].noise = 0.05;
  PcEnd pc(s);
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  pc.send("DAT:ENC RIB\rDAT:SOU CH1\r");
  std::string first = pc.reply_to("CURV?\r", 2000 * kMs);
  std::string second = pc.reply_to("CURV?\r", 2000 * kMs);

  ASSERT_EQ(told.size(), 2u);
  for (size_t k : {0u, 1u}) {
    const std::string& block = k == 0 ? first : second;
    ASSERT_EQ(block.size(), 2514u);
    EXPECT_EQ(block.substr(0, 13), ":CURVE #42500");
    EXPECT_EQ(block.back(), '\r');
    const uint64_t acq = told[k].acquisition;
    sim::Record want = pc.inst.signals().record(0, acq);
    EXPECT_EQ(told[k].samples, want);
    for (size_t i = 0; i < sim::kRecordLength; ++i)
      ASSERT_EQ(static_cast<int8_t>(block[13 + i]), want[i]) << "acquisition " << acq << " at " << i;
  }
  // A running instrument acquires on: two seconds later the display shows a newer one.
  EXPECT_GT(told[1].acquisition, told[0].acquisition);
  EXPECT_NE(first, second);  // new noise in every acquisition
}

TEST(SimInstrument, SendsNoBlockForAChannelItDoesNotDisplay) {
  PcEnd pc(reference_scenario());
  EXPECT_EQ(pc.reply_to("DAT:SOU CH3\rCURV?\r", 500 * kMs), "");
  EXPECT_EQ(pc.inst.blocks_sent(), 0u);
}

TEST(SimInstrument, OtherEncodingsOfTheBlock) {
  Scenario s = reference_scenario();
  PcEnd pc(s);
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  std::string rpb = pc.reply_to("DAT:ENC RPB\rCURV?\r", 2000 * kMs);
  ASSERT_EQ(rpb.size(), 2514u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(rpb[13 + 7]), static_cast<uint8_t>(told[0].samples[7] + 128));
  std::string ascii = pc.reply_to("DATA:ENCDG ASCII\rCURVE?\r", 10000 * kMs);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(ascii.substr(0, 7 + std::to_string(told[1].samples[0]).size() + 1),
            ":CURVE " + std::to_string(told[1].samples[0]) + ",");
}

// DATa:STARt and DATa:STOP in their forms: the block carries that part of the record, with
// its own length in the header, and the bounds are held to the record.
TEST(SimInstrument, SendsThePartOfTheRecordThatTheDataRangeNames) {
  PcEnd pc(reference_scenario());
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  struct Case {
    const char* commands;
    size_t first, points;  // first counted from 0
    const char* header;
  } cases[] = {
      {"DAT:STAR 1001;STOP 1250", 1000, 250, ":CURVE #3250"},
      {"data:start 2500;:data:stop 2500", 2499, 1, ":CURVE #11"},
      {"DATA:START 1;DATA:STOP 2500", 0, 2500, ":CURVE #42500"},
      {"Dat:Star 0;Stop 99999", 0, 2500, ":CURVE #42500"},     // held to the record
      {"DAT:STAR -5;STOP 10", 0, 10, ":CURVE #210"},
      {"DAT:STAR 2.6E2;STOP 1.5E2", 149, 111, ":CURVE #3111"},  // either way round
      {"DAT:STAR 1;STOP 2500;STAR ten;STOP", 0, 2500, ":CURVE #42500"},  // not numbers: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    told.clear();
    const std::string block = pc.reply_to(std::string(c.commands) + "\rCURV?\r", 2000 * kMs);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, c.first);
    EXPECT_EQ(told[0].points, c.points);
    const size_t head = std::string(c.header).size();
    ASSERT_EQ(block.size(), head + c.points + 1);
    EXPECT_EQ(block.substr(0, head), c.header);
    EXPECT_EQ(block.back(), '\r');
    for (size_t i = 0; i < c.points; ++i)
      ASSERT_EQ(static_cast<int8_t>(block[head + i]), told[0].samples[c.first + i]) << i;
  }
  EXPECT_EQ(pc.reply_to("DAT:STAR 7;STOP 3\rDAT:STAR?;STOP?\r", 500 * kMs),
            ":DATA:START 7;:DATA:STOP 3\r");
  told.clear();
  const std::string ascii = pc.reply_to("DAT:ENC ASCI;STAR 11;STOP 13\rCURV?\r", 2000 * kMs);
  ASSERT_EQ(told.size(), 1u);
  const sim::Record& r = told[0].samples;
  EXPECT_EQ(ascii, ":CURVE " + std::to_string(r[10]) + "," + std::to_string(r[11]) + "," +
                       std::to_string(r[12]) + "\r");
}

TEST(SimInstrument, CharactersTakeTenOrElevenBitTimes) {
  for (pc::Parity p : {pc::Parity::None, pc::Parity::Odd}) {
    Scenario s = reference_scenario();
    s.parity = p;
    PcEnd pc(s, line_8n1(19200, p));
    pc.send("TRIG:MAI:LEV?\r");
    std::vector<Arrival> got = pc.collect(100 * kMs);
    ASSERT_EQ(PcEnd::text(got), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
    const uint64_t bits = p == pc::Parity::None ? 10 : 11;
    uint64_t span = got.back().t - got.front().t;
    uint64_t want = (got.size() - 1) * bits * 1000000000ull / 19200;
    EXPECT_NEAR(static_cast<double>(span), static_cast<double>(want), 2000.0);
    for (const Arrival& a : got) EXPECT_FALSE(a.ch.parity_error || a.ch.framing_error);
  }
}

// A line that no cable paces (a saved read served from its files) carries the same
// characters in both directions, at a thousandth of their time; a PC at other settings still
// gets garbage from it.
TEST(SimInstrument, APacedLineCarriesTheSameCharactersFaster) {
  struct Case {
    uint32_t pace;
    // From the command's end to the block's last character: at a cable's pace its 25140
    // bits take 1.31 s at 19200 baud.
    uint64_t block_from, block_to;
  };
  for (const Case c :
       {Case{1, 1300 * kMs, 1400 * kMs}, Case{Instrument::kMaxLinePace, 0, 3 * kMs}}) {
    PcEnd pc(reference_scenario());
    pc.inst.set_line_pace(c.pace);
    pc.send_break();
    EXPECT_EQ(PcEnd::text(pc.collect(50 * kMs)), kWakeup) << c.pace;
    EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r", 100 * kMs), ":TRIGGER:MAIN:LEVEL 2.0E-1\r") << c.pace;
    std::vector<sim::SentBlock> told;
    pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
    pc.send("DAT:SOU CH1\rCURV?\r");
    const uint64_t asked = pc.now;
    const std::vector<Arrival> got = pc.collect(2000 * kMs);
    ASSERT_EQ(got.size(), 2514u) << c.pace;
    ASSERT_EQ(told.size(), 1u);
    const std::string block = PcEnd::text(got);
    EXPECT_EQ(block.substr(0, 13), ":CURVE #42500");
    for (size_t i = 0; i < sim::kRecordLength; ++i)
      ASSERT_EQ(static_cast<int8_t>(block[13 + i]), told[0].samples[i]) << c.pace << " at " << i;
    for (const Arrival& a : got) ASSERT_FALSE(a.ch.framing_error || a.ch.parity_error) << c.pace;
    const uint64_t took = got.back().t - asked;
    EXPECT_GE(took, c.block_from) << c.pace;
    EXPECT_LE(took, c.block_to) << c.pace;

    PcEnd other(reference_scenario(), line_8n1(9600));
    other.inst.set_line_pace(c.pace);
    other.send_break();
    const std::string garbled = PcEnd::text(other.collect(50 * kMs));
    EXPECT_FALSE(garbled.empty()) << c.pace;
    EXPECT_NE(garbled, kWakeup) << c.pace;
    EXPECT_EQ(other.reply_to("SEL?\r"), "") << c.pace;
  }
}

TEST(SimInstrument, ReplyDelayComesFromTheScenario) {
  Scenario s = reference_scenario();
  s.reply_delay_ms = 7;
  PcEnd pc(s);
  pc.send("SEL?\r");
  const uint64_t sent = pc.now;
  std::vector<Arrival> got = pc.collect(100 * kMs);
  ASSERT_FALSE(got.empty());
  uint64_t first = got[0].t - sent;
  EXPECT_GE(first, 7 * kMs + 520000);
  EXPECT_LE(first, 7 * kMs + 600000);
}

TEST(SimInstrument, APcAtAnotherBaudRateReceivesGarbage) {
  PcEnd pc(reference_scenario(), line_8n1(9600));
  pc.send_break();
  std::string got = PcEnd::text(pc.collect(50 * kMs));
  EXPECT_FALSE(got.empty());
  EXPECT_NE(got, kWakeup);
  // Nor does the instrument understand what the PC sends at 9600.
  EXPECT_EQ(pc.reply_to("SEL?\r"), "");
  // Back at its rate, after a break that clears the junk it took in.
  pc.set_line(line_8n1(19200));
  pc.send_break();
  EXPECT_EQ(PcEnd::text(pc.collect(50 * kMs)), kWakeup);
  EXPECT_EQ(pc.reply_to("SEL?\r").substr(0, 8), ":SELECT:");
}

TEST(SimInstrument, ParityMismatchFlagsEveryCharacter) {
  Scenario s = reference_scenario();
  s.parity = pc::Parity::Odd;
  PcEnd pc(s, line_8n1(19200, pc::Parity::Even));
  pc.send_break();
  std::vector<Arrival> got = pc.collect(50 * kMs);
  ASSERT_EQ(PcEnd::text(got), kWakeup);  // same bits, wrong parity bit
  for (const Arrival& a : got) EXPECT_TRUE(a.ch.parity_error);
  // A PC without parity takes the parity bit for the stop bit: characters with an even
  // number of ones (odd parity bit 1) pass, the others are framing errors.
  pc.set_line(line_8n1(19200));
  pc.send_break();
  got = pc.collect(50 * kMs);
  ASSERT_EQ(PcEnd::text(got), kWakeup);
  const bool framing[] = {false, true, true, false, true};  // D C L NUL CR
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].ch.framing_error, framing[i]) << i;
}

TEST(SimInstrument, RS232CommandsChangeItsLineAfterTheLine) {
  PcEnd pc(reference_scenario());
  pc.send("RS232:BAUD 9600\r");
  EXPECT_EQ(pc.inst.line().baud, 9600u);
  EXPECT_NE(pc.reply_to("RS232:BAUD?\r"), ":RS232:BAUD 9600\r");
  pc.set_line(line_8n1(9600));
  pc.send("\r");  // ends the junk line it made of the query at 19200
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\r"), ":RS232:BAUD 9600\r");

  pc.send("RS232:PAR EVEN\r");
  pc.set_line(line_8n1(9600, pc::Parity::Even));
  EXPECT_EQ(pc.reply_to("RS232:PAR?\r"), ":RS232:PARITY EVEN\r");

  struct Case {
    const char* command;
    const char* end;
  } terms[] = {{"RS232:TRAN:TERM LF\r", "\n"},
               {"RS232:TRANSMIT:TERMINATOR CRLF\r", "\r\n"},
               {"rs232:tran:term lfcr\r", "\n\r"},
               {"RS232:TRAN:TERM CR\r", "\r"}};
  for (const Case& c : terms) {
    pc.send(c.command);
    EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r"), std::string(":TRIGGER:MAIN:LEVEL 2.0E-1") + c.end);
  }
  pc.send_break();
  EXPECT_EQ(PcEnd::text(pc.collect(50 * kMs)), kWakeup);  // its terminator after the DCL too
}

TEST(SimInstrument, BadRS232ArgumentsLeaveItsSettings) {
  PcEnd pc(reference_scenario());
  pc.send("RS232:BAUD 12345\rRS232:BAUD\rRS232:PAR MAYBE\rRS232:TRAN:TERM XX\r");
  EXPECT_EQ(pc.inst.line(), line_8n1(19200));
  EXPECT_EQ(pc.inst.link().terminator, sim::Terminator::CR);
}

// The viewer's negotiation probes the four line ends in this order at every setting.
TEST(SimInstrument, AnswersOnlyTheLineEndsItAccepts) {
  const char* probes[] = {"RS232:BAUD?\r", "RS232:BAUD?\n", "RS232:BAUD?\r\n", "RS232:BAUD?\n\r"};
  for (unsigned accepted = 0; accepted < 4; ++accepted) {
    Scenario s = reference_scenario();
    s.accepted_line_ends = 1u << accepted;
    PcEnd pc(s);
    for (unsigned probe = 0; probe < 4; ++probe) {
      std::string reply = pc.reply_to(probes[probe], 60 * kMs);
      if (probe < accepted) {
        EXPECT_EQ(reply, "") << "accepts " << accepted << ", probe " << probe;
      } else if (probe == accepted) {
        EXPECT_EQ(reply, ":RS232:BAUD 19200\r") << "accepts " << accepted;
        break;  // the viewer stops at the first answer
      }
    }
  }
}

// The transmit terminator ends the instrument's own lines only: which line ends it takes
// on commands stays as the scenario says.
TEST(SimInstrument, ItsTransmitTerminatorEndsItsRepliesAndLeavesTheCommandLineEnds) {
  Scenario s = reference_scenario();
  s.accepted_line_ends = sim::line_end_bit(sim::Terminator::LFCR);
  s.terminator = sim::Terminator::LF;
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\r", 60 * kMs), "");
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\n\r", 60 * kMs), ":RS232:BAUD 19200\n");
  pc.send("RS232:TRAN:TERM CR\n\r");
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\r", 60 * kMs), "");
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\n\r", 60 * kMs), ":RS232:BAUD 19200\r");
}

TEST(SimInstrument, ABreakClearsHalfACommandAndPendingOutput) {
  PcEnd pc(reference_scenario());
  pc.send("SEL");
  pc.send_break();
  EXPECT_EQ(PcEnd::text(pc.collect(50 * kMs)), kWakeup);
  EXPECT_EQ(pc.reply_to("?\r", 50 * kMs), "");

  pc.send("CURV?\r");
  std::string part = PcEnd::text(pc.collect(100 * kMs));
  EXPECT_GT(part.size(), 50u);
  pc.send_break();
  std::string after = PcEnd::text(pc.collect(3000 * kMs));
  // The block stops within a character or two of the break's start.
  EXPECT_LE(after.size(), 2u + kWakeup.size());
  EXPECT_EQ(after.substr(after.size() - kWakeup.size()), kWakeup);
}

TEST(SimInstrument, SeveralCommandsOnOneLine) {
  PcEnd pc(reference_scenario());
  EXPECT_EQ(pc.reply_to("DAT:SOU CH2;:DAT:SOU?\r"), ":DATA:SOURCE CH2\r");
}

TEST(SimInstrument, OldFirmwareAndLongerMantissas) {
  Scenario s = reference_scenario();
  s.firmware = sim::Firmware::Old;
  s.channel[0].volts_per_div = 7.5002e-3;
  s.mantissa_decimals = 4;
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("CH1?\r"),
            ":CH1:PROBE 10;SCALE 7.5002E-3;POSITION -3.0E0;COUPLING DC;BANDWIDTH OFF;INVERT OFF\r");
}

// Faults, each on "CH1?" of the reference scenario unless said otherwise.
const std::string kCh1 =
    ":CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 1.0E0;POSITION -3.0E0;COUPLING DC;"
    "BANDWIDTH OFF;INVERT OFF";

TEST(SimInstrumentFaults, TextFaults) {
  struct Case {
    const char* key;
    const char* value;
    std::string reply;
  } cases[] = {
      {"fault.silence", "on", ""},
      {"fault.no_terminator", "on", kCh1},
      {"fault.missing_keyword", "scale",
       ":CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;POSITION -3.0E0;COUPLING DC;BANDWIDTH OFF;INVERT OFF\r"},
      {"fault.missing_keyword", "PROBE",
       ":CH1:CURRENTPROBE 1.0E1;SCALE 1.0E0;POSITION -3.0E0;COUPLING DC;BANDWIDTH OFF;INVERT OFF\r"},
      {"fault.numbers", "nodot",
       ":CH1:PROBE 1E1;CURRENTPROBE 1E1;SCALE 1E0;POSITION -3E0;COUPLING DC;BANDWIDTH OFF;"
       "INVERT OFF\r"},
      {"fault.numbers", "noexp",
       ":CH1:PROBE 10.0;CURRENTPROBE 10.0;SCALE 1.0;POSITION -3.0;COUPLING DC;BANDWIDTH OFF;"
       "INVERT OFF\r"},
      {"fault.cut_after", "10", kCh1.substr(0, 10)},
      {"fault.nul_every", "40",
       kCh1.substr(0, 40) + '\0' + kCh1.substr(40, 40) + '\0' + kCh1.substr(80) + "\r"},
      {"fault.restart_after", "6", kCh1.substr(0, 6) + kCh1 + "\r"},
  };
  for (const Case& c : cases) {
    Scenario s = reference_scenario();
    sim::set_scenario_key(s, c.key, c.value);
    PcEnd pc(s);
    EXPECT_EQ(pc.reply_to("CH1?\r", 1000 * kMs), c.reply) << c.key << " = " << c.value;
  }
}

TEST(SimInstrumentFaults, GarbageKeepsTheLengthAndChangesTheBytes) {
  Scenario s = reference_scenario();
  s.fault.garbage = true;
  PcEnd pc(s);
  std::string got = pc.reply_to("CH1?\r");
  EXPECT_EQ(got.size(), kCh1.size() + 1);
  EXPECT_EQ(got.find("PROBE"), std::string::npos);
}

TEST(SimInstrumentFaults, OverlongLine) {
  Scenario s = reference_scenario();
  s.fault.overlong = 100000;
  PcEnd pc(s);
  std::string got = pc.reply_to("SEL?\r", 60000 * kMs);
  ASSERT_EQ(got.size(), 100001u);
  EXPECT_EQ(got.substr(0, 8), ":SELECT:");
  EXPECT_EQ(got.find('\r'), 100000u);
}

TEST(SimInstrumentFaults, ParityErrorsOnEveryNthByte) {
  for (pc::Parity p : {pc::Parity::None, pc::Parity::Even}) {
    Scenario s = reference_scenario();
    s.parity = p;
    s.fault.parity_every = 4;
    PcEnd pc(s, line_8n1(19200, p));
    pc.send("TRIG:MAI:LEV?\r");
    std::vector<Arrival> got = pc.collect(100 * kMs);
    ASSERT_EQ(PcEnd::text(got), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
    for (size_t i = 0; i < got.size(); ++i) {
      bool flagged = p == pc::Parity::None ? got[i].ch.framing_error : got[i].ch.parity_error;
      EXPECT_EQ(flagged, i % 4 == 3) << "byte " << i;
    }
  }
}

TEST(SimInstrumentFaults, SlowBytesAndARestartPause) {
  Scenario s = reference_scenario();
  s.fault.byte_gap_ms = 30;
  PcEnd pc(s);
  pc.send("TRIG:MAI:LEV?\r");
  std::vector<Arrival> got = pc.collect(2000 * kMs);
  ASSERT_EQ(PcEnd::text(got), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].t - got[i - 1].t, 30 * kMs);

  Scenario r = reference_scenario();
  r.fault.restart_after = 5;
  r.fault.restart_pause_ms = 150;
  PcEnd pr(r);
  pr.send("TRIG:MAI:LEV?\r");
  got = pr.collect(2000 * kMs);
  ASSERT_EQ(PcEnd::text(got), ":TRIG:TRIGGER:MAIN:LEVEL 2.0E-1\r");
  EXPECT_GE(got[5].t - got[4].t, 150 * kMs);
}

// A stall: the reply stops after its first bytes for a while, then comes whole. A drop: the
// first line named and every line in the next while are never heard; after it, all is well.
TEST(SimInstrumentFaults, AStallInAReplyAndADropOfTheLine) {
  Scenario s = reference_scenario();
  s.fault.stall_after = 5;
  s.fault.stall_ms = 400;
  PcEnd pc(s);
  pc.send("TRIG:MAI:LEV?\r");
  std::vector<Arrival> got = pc.collect(2000 * kMs);
  ASSERT_EQ(PcEnd::text(got), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
  EXPECT_GE(got[5].t - got[4].t, 400 * kMs);
  EXPECT_LT(got[4].t - got[3].t, 10 * kMs);

  Scenario d = reference_scenario();
  d.fault.drop_at = "sel?";
  d.fault.drop_ms = 500;
  PcEnd pd(d);
  EXPECT_EQ(pd.reply_to("TRIG:MAI:LEV?\r"), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
  EXPECT_EQ(pd.reply_to("SEL?\r", 100 * kMs), "");
  EXPECT_EQ(pd.reply_to("TRIG:MAI:LEV?\r", 100 * kMs), "");   // still in the drop
  pd.collect(400 * kMs);
  EXPECT_EQ(pd.reply_to("SEL?\r").substr(0, 8), ":SELECT:");   // once only
}

TEST(SimInstrumentFaults, ABlockCutShort) {
  Scenario s = reference_scenario();
  s.fault.cut_after = 1000;
  s.fault.scope = sim::kScopeCurve;
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("SEL?\r").substr(0, 8), ":SELECT:");  // replies out of scope
  EXPECT_EQ(pc.reply_to("CURV?\r", 3000 * kMs).size(), 1000u);
}

TEST(SimInstrumentFaults, ScopeAndEveryChooseTheFaultyAnswers) {
  Scenario s = reference_scenario();
  s.fault.silence = true;
  s.fault.scope = sim::kScopeReplies;
  s.fault.every = 2;
  PcEnd pc(s);
  pc.send_break();
  EXPECT_EQ(PcEnd::text(pc.collect(50 * kMs)), kWakeup);
  EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r"), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
  EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r"), "");
  EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r"), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
  EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r"), "");
}

TEST(SimInstrumentFaults, SilenceAnswersNothingAtAll) {
  Scenario s = reference_scenario();
  s.fault.silence = true;
  PcEnd pc(s);
  pc.send_break();
  EXPECT_TRUE(pc.collect(50 * kMs).empty());
  EXPECT_EQ(pc.reply_to("CURV?\r", 3000 * kMs), "");
}

}  // namespace
