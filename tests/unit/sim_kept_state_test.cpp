// The simulated instrument as another program may leave it: reply styles, the data range and
// width, the event queue, trigger modes that hold acquisitions back, and a baud change that
// discards what comes while the module switches.
#include <gtest/gtest.h>

#include <string>

#include "sim/instrument.h"
#include "support/sim_pc_end.h"

namespace {

using sim::Scenario;
using testing_sim::PcEnd;
using testing_sim::kMs;

Scenario two_channels() {
  Scenario s;
  s.channel[2].on = false;
  s.channel[3].on = false;
  s.channel[0].position = -3.0;
  return s;
}

TEST(SimKeptState, HeadersOffAndShortKeywordsInEveryReply) {
  struct Case {
    const char* command;
    const char* headers_off;
    const char* verbose_off;
  } cases[] = {
      {"SEL?", "1;1;0;0;0;0;0;0;0", ":SEL:CH1 1;CH2 1;CH3 0;CH4 0;MATH 0;REFA 0;REFB 0;REFC 0;REFD 0"},
      {"CH1?", "1.0E1;1.0E1;1.0E0;-3.0E0;DC;OFF;OFF",
       ":CH1:PRO 1.0E1;CURRENTPRO 1.0E1;SCA 1.0E0;POS -3.0E0;COUP DC;BAN OFF;INV OFF"},
      {"HOR:MAI?", "5.0E-4;0.0E0", ":HOR:MAI:SCA 5.0E-4;POS 0.0E0"},
      {"ACQ:NUMAC?", "0", ":ACQ:NUMAC 0"},
      {"WFMPRE:PT_FMT?", "Y", ":WFMP:PT_F Y"},
      {"HEAD?", "0", ":HEAD 1"},
      {"*IDN?", "TEKTRONIX,TDS 2024,0,CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04",
       "TEKTRONIX,TDS 2024,0,CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04"},
  };
  for (const bool headers : {false, true}) {
    Scenario s = two_channels();
    s.acquire.running = false;
    (headers ? s.reply_verbose : s.reply_header) = false;
    PcEnd pc(s);
    for (const Case& c : cases)
      EXPECT_EQ(pc.reply_to(std::string(c.command) + "\r"),
                std::string(headers ? c.verbose_off : c.headers_off) + "\r")
          << c.command << (headers ? " verbose off" : " headers off");
    const std::string block = pc.reply_to("CURV?\r", 2000 * kMs);
    EXPECT_EQ(block.substr(0, headers ? 12 : 6), headers ? ":CURV #42500" : "#42500");
    EXPECT_EQ(block.size(), (headers ? 12u : 6u) + 2500u + 1u);
  }
  // The commands turn them back on, and the setting is read back.
  Scenario s = two_channels();
  s.reply_header = false;
  s.reply_verbose = false;
  PcEnd pc(s);
  pc.send("HEADER ON;VERBOSE ON\r");
  EXPECT_EQ(pc.reply_to("VERB?\r"), ":VERBOSE 1\r");
  EXPECT_EQ(pc.reply_to("HOR:MAI?\r"), ":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 0.0E0\r");
}

TEST(SimKeptState, WidthTwoAddsAZeroLowByteAndDataInitPutsEverythingBack) {
  Scenario s = two_channels();
  s.acquire.running = false;
  s.data_width = 2;
  s.data_start = 1;
  s.data_stop = 250;
  PcEnd pc(s);
  const std::string part = pc.reply_to("CURV?\r", 2000 * kMs);
  ASSERT_EQ(part.substr(0, 12), ":CURVE #3500");
  ASSERT_EQ(part.size(), 12u + 500u + 1u);
  for (size_t i = 0; i < 250; ++i) EXPECT_EQ(part[12 + 2 * i + 1], '\0') << i;
  EXPECT_EQ(pc.reply_to("WFMPRE:BYT_NR?\r"), ":WFMPRE:BYT_NR 2\r");
  pc.send("DATA INIT\r");
  EXPECT_EQ(pc.reply_to("DAT:WID?;STAR?;STOP?\r"), ":DATA:WIDTH 1;:DATA:START 1;:DATA:STOP 2500\r");
  const std::string whole = pc.reply_to("CURV?\r", 2000 * kMs);
  EXPECT_EQ(whole.substr(0, 13), ":CURVE #42500");
  for (size_t i = 0; i < 250; ++i)
    EXPECT_EQ(whole[13 + i], part[12 + 2 * i]) << "the same record, one byte a point, at " << i;
}

TEST(SimKeptState, APreambleOfASourceNotDisplayedGetsNothingAndAnEvent) {
  Scenario s = two_channels();
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "0\r");
  pc.send("DAT:SOU CH3\r");
  EXPECT_EQ(pc.reply_to("WFMPRE:PT_FMT?\r"), "");
  EXPECT_EQ(pc.reply_to("WFMPRE:CH4:PT_FMT?\r"), "");
  EXPECT_EQ(pc.reply_to("WFMPRE:CH2:PT_FMT?\r"), ":WFMPRE:CH2:PT_FMT Y\r");
  pc.send("NOSUCH:THING 3\r");
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "48\r");  // execution and command errors
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "0\r");   // read, it is cleared
  EXPECT_EQ(pc.reply_to("EVMSG?\r"), ":EVMSG 2244,\"Source waveform is not active\"\r");
  EXPECT_EQ(pc.reply_to("ALLEV?\r"),
            ":ALLEV 2244,\"Source waveform is not active\",113,\"Undefined header\"\r");
  EXPECT_EQ(pc.reply_to("EVMSG?\r"), ":EVMSG 0,\"No events to report - queue empty\"\r");
  pc.send("DAT:SOU CH3\rWFMPRE?\r*CLS\r");
  EXPECT_EQ(pc.reply_to("ALLEV?\r"), ":ALLEV 0,\"No events to report - queue empty\"\r");
}

TEST(SimKeptState, ANormalTriggerThatNeverComesAcquiresNothingUntilForced) {
  Scenario s = two_channels();
  s.acquire.normal_trigger = true;
  s.acquire.trigger_wait_ms = -1;
  PcEnd pc(s);
  pc.send("ACQ:STATE RUN\r");
  pc.collect(2000 * kMs);
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), ":ACQUIRE:NUMACQ 0\r");
  EXPECT_EQ(pc.reply_to("TRIG:MAIN:MODE?\r"), ":TRIGGER:MAIN:MODE NORMAL\r");
  // A single sequence's *OPC? waits for ever, until a stop ends the sequence.
  pc.send("ACQ:STOPAFTER SEQUENCE;STATE RUN;*OPC?\r");
  EXPECT_EQ(pc.reply_to("", 3000 * kMs), "");
  pc.send("TRIGGER FORCE\r");
  EXPECT_EQ(pc.reply_to("", 100 * kMs), "1\r");
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), ":ACQUIRE:NUMACQ 1\r");
  // In auto mode it acquires without a trigger, every 100 ms and the record's time.
  pc.send("TRIG:MAIN:MODE AUTO;:ACQ:STOPAFTER RUNSTOP;STATE RUN\r");
  pc.collect(600 * kMs);
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), ":ACQUIRE:NUMACQ 5\r");
}

TEST(SimKeptState, ASlowTriggerPacesTheAcquisitions) {
  Scenario s = two_channels();
  s.acquire.normal_trigger = true;
  s.acquire.trigger_wait_ms = 590;  // with the record's 5 ms and the dead time: one in 0.6 s
  PcEnd pc(s);
  pc.send("ACQ:STATE RUN\r");
  pc.collect(3100 * kMs);
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), ":ACQUIRE:NUMACQ 5\r");
}

TEST(SimKeptState, WhatComesWhileTheBaudRateChangesIsDiscarded) {
  Scenario s = two_channels();
  s.line_switch_ms = 100;
  PcEnd pc(s);
  pc.send("RS232:BAUD 9600\r");
  pc.set_line(testing_sim::line_8n1(9600));
  EXPECT_EQ(pc.reply_to("RS232:HARDF OFF\rRS232:BAUD?\r"), "");  // sent within the switch
  pc.collect(100 * kMs);
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\r"), ":RS232:BAUD 9600\r");
}

}  // namespace

namespace {

// Hard flagging on: the instrument sends only while its CTS is on. The PC's RTS brings it
// on a full cable; without it (RTS off, or a cable of three wires) the answer waits, and
// goes once CTS comes or hard flagging is set off (its input is never held back).
TEST(SimKeptState, HardFlaggingHoldsTheAnswersWhileCtsIsOff) {
  Scenario s = two_channels();
  s.hard_flagging = true;
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("RS232:HARDF?\r"), ":RS232:HARDFLAGGING ON\r");   // RTS on
  pc.inst.set_pc_rts(false);
  EXPECT_EQ(pc.reply_to("RS232:BAUD?\r"), "");
  pc.inst.set_pc_rts(true);
  EXPECT_EQ(PcEnd::text(pc.collect(50 * kMs)), ":RS232:BAUD 19200\r");

  s.cts_wired = false;   // three wires: CTS never on
  PcEnd three(s);
  EXPECT_EQ(three.reply_to("RS232:BAUD?\r"), "");
  EXPECT_EQ(three.reply_to("RS232:HARDF OFF\r"), ":RS232:BAUD 19200\r");
  EXPECT_EQ(three.reply_to("RS232:HARDF?\r"), ":RS232:HARDFLAGGING OFF\r");
}

}  // namespace
