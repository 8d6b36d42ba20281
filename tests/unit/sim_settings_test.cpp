// The simulated instrument's front-panel settings: each set in its long or short form and read
// back, taken at the instrument's steps, refused out of range with the manual's event, and
// followed by the replies the program reads and by the waveforms it is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/instrument.h"
#include "sim/settings_commands.h"
#include "support/sim_pc_end.h"

namespace {

using sim::Scenario;
using testing_sim::PcEnd;
using testing_sim::kMs;

// Stopped, CH1 a 1 V sine at 1 V a division on the centre line.
Scenario stopped() {
  Scenario s;
  s.acquire.running = false;
  s.channel[0].amplitude = 1.0;
  s.channel[0].position = 0.0;
  return s;
}

TEST(SimSettings, EachSettingIsKeptAndReadBack) {
  struct Case {
    const char* set;
    const char* query;
    const char* reply;
  } cases[] = {
      {"CH1:VOLTS 0.5", "CH1:VOLTS?", ":CH1:VOLTS 5.0E-1"},
      {"ch2:sca 2e-1", "CH2:SCALE?", ":CH2:SCALE 2.0E-1"},
      {"CH1:VOL 0.3", "CH1:SCA?", ":CH1:SCALE 2.0E-1"},     // the nearest step
      {"CH3:POSITION -1.5", "CH3:POS?", ":CH3:POSITION -1.5E0"},
      {"CH1:COUP AC", "CH1:COUPLING?", ":CH1:COUPLING AC"},
      {"CH4:COUPLING GND", "CH4:COUP?", ":CH4:COUPLING GND"},
      {"CH2:BANDWIDTH ON", "CH2:BAN?", ":CH2:BANDWIDTH ON"},
      {"CH2:INV ON", "CH2:INVERT?", ":CH2:INVERT ON"},
      {"CH3:PROBE 10", "CH3:PRO?", ":CH3:PROBE 1.0E1"},
      {"CH3:PROBE 10", "CH3:VOLTS?", ":CH3:VOLTS 2.0E0"},   // the input's gain kept
      {"HOR:MAI:SCA 2.5E-6", "HORIZONTAL:MAIN:SCALE?", ":HORIZONTAL:MAIN:SCALE 2.5E-6"},
      {"HORIZONTAL:SCALE 3E-3", "HOR:MAI:SCA?", ":HORIZONTAL:MAIN:SCALE 2.5E-3"},
      {"HOR:MAI:POS 1E-3", "HOR:MAI:POSITION?", ":HORIZONTAL:MAIN:POSITION 1.0E-3"},
      {"TRIG:MAI:LEV -0.4", "TRIGGER:MAIN:LEVEL?", ":TRIGGER:MAIN:LEVEL -4.0E-1"},
      {"TRIG:MAI:EDGE:SOU CH2", "TRIG:MAI:EDGE:SOURCE?", ":TRIGGER:MAIN:EDGE:SOURCE CH2"},
      {"TRIG:MAI:EDGE:SOU EXT5", "TRIG:MAI:EDGE:SOU?", ":TRIGGER:MAIN:EDGE:SOURCE EXT5"},
      {"TRIG:MAI:EDGE:SLO FALL", "TRIG:MAI:EDGE:SLOPE?", ":TRIGGER:MAIN:EDGE:SLOPE FALL"},
      {"TRIGGER:MAIN:MODE NORMAL", "TRIG:MAI:MOD?", ":TRIGGER:MAIN:MODE NORMAL"},
      {"ACQ:MODE PEAK", "ACQ:MOD?", ":ACQUIRE:MODE PEAKDETECT"},
      {"ACQ:NUMAVG 64", "ACQUIRE:NUMAVG?", ":ACQUIRE:NUMAVG 64"},
  };
  for (const Case& c : cases) {
    PcEnd pc(stopped());
    pc.send(std::string(c.set) + "\r");
    EXPECT_EQ(pc.reply_to(std::string(c.query) + "\r"), std::string(c.reply) + "\r") << c.set;
    EXPECT_EQ(pc.reply_to("*ESR?\r"), "0\r") << c.set;
  }
}

TEST(SimSettings, TheProgramsOwnQueriesFollowWhatWasSet) {
  PcEnd pc(stopped());
  pc.send("CH1:VOLTS 2;POS 1.2;COUP AC;BAN ON;INV ON;PRO 100\r");
  EXPECT_EQ(pc.reply_to("CH1?\r"),
            ":CH1:PROBE 1.0E2;CURRENTPROBE 1.0E2;SCALE 2.0E1;POSITION 1.2E0;COUPLING AC;"
            "BANDWIDTH ON;INVERT ON\r");
  pc.send("HOR:MAI:SCA 1E-5;POS -2E-5;:TRIG:MAI:LEV 1.5;EDGE:SOU CH1;SLO FALL\r");
  EXPECT_EQ(pc.reply_to("HOR:MAI?\r"), ":HORIZONTAL:MAIN:SCALE 1.0E-5;POSITION -2.0E-5\r");
  EXPECT_EQ(pc.reply_to("TRIG:MAI:LEV?\r"), ":TRIGGER:MAIN:LEVEL 1.5E0\r");
  EXPECT_EQ(pc.reply_to("TRIG?\r"),
            ":TRIGGER:MAIN:MODE AUTO;TYPE EDGE;LEVEL 1.5E0;HOLDOFF:VALUE 5.0E-7;"
            "EDGE:SOURCE CH1;COUPLING DC;SLOPE FALL\r");
  EXPECT_EQ(pc.reply_to("WFMPRE:CH1:YMULT?\r"), ":WFMPRE:CH1:YMULT 8.0E-1\r");
}

TEST(SimSettings, OutOfRangeIsRefusedWithTheManualsEventAndChangesNothing) {
  struct Case {
    const char* set;
    const char* query;
    const char* unchanged;
    int event;
  } cases[] = {
      {"CH1:VOLTS 100", "CH1:VOLTS?", ":CH1:VOLTS 1.0E0", 222},      // 10 V at the input
      {"CH1:VOLTS 0.01", "CH1:VOLTS?", ":CH1:VOLTS 1.0E0", 222},     // 1 mV at the input
      {"CH1:VOLTS -1", "CH1:VOLTS?", ":CH1:VOLTS 1.0E0", 222},
      {"CH1:VOLTS LOTS", "CH1:VOLTS?", ":CH1:VOLTS 1.0E0", 224},
      {"CH1:POS 60", "CH1:POS?", ":CH1:POSITION 0.0E0", 222},      // 6 V from ground at the input
      {"CH2:COUP DCX", "CH2:COUP?", ":CH2:COUPLING DC", 224},
      {"CH2:PROBE 5", "CH2:PROBE?", ":CH2:PROBE 1.0E1", 224},
      {"CH2:INV MAYBE", "CH2:INV?", ":CH2:INVERT OFF", 224},
      {"HOR:MAI:SCA 100", "HOR:MAI:SCA?", ":HORIZONTAL:MAIN:SCALE 5.0E-4", 222},
      {"HOR:MAI:SCA 1E-9", "HOR:MAI:SCA?", ":HORIZONTAL:MAIN:SCALE 5.0E-4", 222},
      {"HOR:MAI:POS -1", "HOR:MAI:POS?", ":HORIZONTAL:MAIN:POSITION 0.0E0", 222},
      {"TRIG:MAI:LEV 20", "TRIG:MAI:LEV?", ":TRIGGER:MAIN:LEVEL 2.0E-1", 222},
      {"TRIG:MAI:EDGE:SOU CH5", "TRIG:MAI:EDGE:SOU?", ":TRIGGER:MAIN:EDGE:SOURCE CH1", 224},
      {"TRIG:MAI:EDGE:SLO UP", "TRIG:MAI:EDGE:SLO?", ":TRIGGER:MAIN:EDGE:SLOPE RISE", 224},
      {"ACQ:NUMAVG 8", "ACQ:NUMAVG?", ":ACQUIRE:NUMAVG 16", 224},
      {"ACQ:MODE FAST", "ACQ:MODE?", ":ACQUIRE:MODE SAMPLE", 224},
  };
  for (const Case& c : cases) {
    PcEnd pc(stopped());
    pc.send(std::string(c.set) + "\r");
    EXPECT_EQ(pc.reply_to(std::string(c.query) + "\r"), std::string(c.unchanged) + "\r") << c.set;
    EXPECT_EQ(pc.reply_to("*ESR?\r"), "16\r") << c.set;   // an execution error
    const std::string text = c.event == 222 ? "Data out of range" : "Illegal parameter value";
    EXPECT_EQ(pc.reply_to("EVMSG?\r"),
              ":EVMSG " + std::to_string(c.event) + ",\"" + text + "\"\r") << c.set;
  }
}

// The highest level of a channel's record.
int top(const std::string& block) {
  int best = -128;
  for (size_t i = 13; i < 13 + 2500; ++i) best = std::max(best, int(int8_t(block[i])));
  return best;
}

TEST(SimSettings, TheWaveformsFollowTheSettings) {
  PcEnd pc(stopped());   // CH1: a 1 V sine at 1 V a division, 25 levels a division
  EXPECT_EQ(top(pc.reply_to("CURV?\r", 2000 * kMs)), 25);
  pc.send("CH1:VOLTS 0.5\r");
  EXPECT_EQ(top(pc.reply_to("CURV?\r", 2000 * kMs)), 50);
  pc.send("CH1:POS 1\r");
  EXPECT_EQ(top(pc.reply_to("CURV?\r", 2000 * kMs)), 75);
  pc.send("CH1:COUP GND\r");
  EXPECT_EQ(top(pc.reply_to("CURV?\r", 2000 * kMs)), 25);   // the ground line, one div up
  // The slope: the record's trigger point (its middle) is on a rising or a falling edge.
  pc.send("CH1:COUP DC;POS 0;:TRIG:MAI:LEV 0\r");
  std::string rise = pc.reply_to("CURV?\r", 2000 * kMs);
  EXPECT_LT(int8_t(rise[13 + 1240]), int8_t(rise[13 + 1260]));
  pc.send("TRIG:MAI:EDGE:SLOPE FALL\r");
  std::string fall = pc.reply_to("CURV?\r", 2000 * kMs);
  EXPECT_GT(int8_t(fall[13 + 1240]), int8_t(fall[13 + 1260]));
}

TEST(SimSettings, TheTimeBaseSetsTheAcquisitionsPace) {
  Scenario s;
  s.time_per_div = 1e-3;   // 20 ms an acquisition
  PcEnd pc(s);
  pc.send("HOR:MAI:SCA 5E-2;:ACQ:STATE RUN\r");   // 510 ms
  pc.collect(1200 * kMs);
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), ":ACQUIRE:NUMACQ 2\r");
  // In scan mode the instrument counts none.
  pc.send("HOR:MAI:SCA 0.1\r");
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), ":ACQUIRE:NUMACQ 0\r");
}

TEST(SimSettings, TheTriggerStateSaysRunningStoppedOrWaiting) {
  Scenario s;
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("TRIG:STATE?\r"), ":TRIGGER:STATE TRIGGER\r");
  pc.send("ACQ:STATE STOP\r");
  EXPECT_EQ(pc.reply_to("TRIGGER:STATE?\r"), ":TRIGGER:STATE SAVE\r");
  Scenario never = s;
  never.acquire.trigger_wait_ms = -1;
  never.acquire.normal_trigger = true;
  PcEnd waiting(never);
  EXPECT_EQ(waiting.reply_to("TRIG:STATE?\r"), ":TRIGGER:STATE READY\r");
  waiting.send("TRIG:MAI:MODE AUTO\r");
  EXPECT_EQ(waiting.reply_to("TRIG:STATE?\r"), ":TRIGGER:STATE AUTO\r");
  waiting.send("HOR:MAI:SCA 0.5\r");
  EXPECT_EQ(waiting.reply_to("TRIG:STATE?\r"), ":TRIGGER:STATE SCAN\r");
}

TEST(SimSettings, AutosetFitsTheSignalsAndRuns) {
  Scenario s = stopped();
  s.channel[0].amplitude = 0.3;      // 0.3 V peak, 1 kHz
  s.channel[0].volts_per_div = 5.0;
  s.channel[0].position = 2.0;
  s.channel[0].coupling = sim::Coupling::GND;
  s.time_per_div = 1.0;
  s.acquire.mode = sim::AcquireMode::Average;
  PcEnd pc(s);
  pc.send("AUTOSET EXECUTE\r");
  EXPECT_EQ(pc.reply_to("CH1?\r"),
            ":CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 1.0E-1;POSITION 0.0E0;COUPLING DC;"
            "BANDWIDTH OFF;INVERT OFF\r");
  EXPECT_EQ(pc.reply_to("HOR:MAI?\r"), ":HORIZONTAL:MAIN:SCALE 2.5E-4;POSITION 0.0E0\r");
  EXPECT_EQ(pc.reply_to("ACQ?\r"), ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16\r");
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "0\r");
}

TEST(SimSettings, StepsOfTheInstrument) {
  EXPECT_DOUBLE_EQ(*sim::volts_step(0.02, 10), 0.02);
  EXPECT_DOUBLE_EQ(*sim::volts_step(50, 10), 50);
  EXPECT_FALSE(sim::volts_step(51, 10));
  EXPECT_DOUBLE_EQ(*sim::volts_step(0.0029, 1), 0.002);
  EXPECT_DOUBLE_EQ(*sim::volts_step(0.0035, 1), 0.005);
  EXPECT_DOUBLE_EQ(*sim::time_base_step(2.5e-9), 2.5e-9);
  EXPECT_DOUBLE_EQ(*sim::time_base_step(4e-6), 5e-6);
  EXPECT_FALSE(sim::time_base_step(60));
}

}  // namespace
