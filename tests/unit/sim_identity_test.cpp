// The simulated instrument's identity, a two-channel model of the family, the front panel's
// lock and its own measurement, through its serial-line calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "sim/immediate_measurement.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "support/sim_pc_end.h"

namespace {

using sim::Scenario;
using testing_sim::PcEnd;
using testing_sim::kMs;

// The number of an answer ":MEASUREMENT:IMMED:VALUE 1.0E3\r".
double value_of(const std::string& reply) {
  const size_t blank = reply.rfind(' ');
  return std::strtod(reply.c_str() + blank + 1, nullptr);
}

TEST(SimIdentity, AnswersAsTheScenarioNamesIt) {
  PcEnd standard{Scenario{}};
  EXPECT_EQ(standard.reply_to("*IDN?\r"), "TEKTRONIX,TDS 2024,0,CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04\r");
  Scenario s;
  sim::apply_override(s, "identity.model=TDS 2014B");
  sim::apply_override(s, "identity.serial=C012345");
  sim::apply_override(s, "identity.firmware=CF:91.1CT FV:v22.11");
  PcEnd pc{s};
  EXPECT_EQ(pc.reply_to("*idn?\r"), "TEKTRONIX,TDS 2014B,C012345,CF:91.1CT FV:v22.11\r");
  // Headers off leave the answer as it is.
  EXPECT_EQ(pc.reply_to("HEAD OFF;*IDN?\r"), "TEKTRONIX,TDS 2014B,C012345,CF:91.1CT FV:v22.11\r");
  for (const char* bad : {"identity.model=TDS,2024", "identity.serial=", "identity.model=A;B"})
    EXPECT_THROW(sim::apply_override(s, bad), sim::ScenarioError) << bad;
}

TEST(SimIdentity, ATwoChannelModelHasNoThirdAndFourthChannel) {
  Scenario s;
  sim::apply_override(s, "identity.model=TDS 2002");
  PcEnd pc{s};
  EXPECT_EQ(pc.reply_to("SEL?\r"), ":SELECT:CH1 1;CH2 1;MATH 0;REFA 0;REFB 0\r");
  // Its CH3 and CH4 are no headers and no sources: no answer, an error event; the data
  // source stays where it was.
  EXPECT_EQ(pc.reply_to("CH3?\r", 100 * kMs), "");
  EXPECT_EQ(pc.reply_to("DAT:SOU CH2;:DAT:SOU CH4\r", 100 * kMs), "");
  EXPECT_EQ(pc.inst.data_source(), 1u);
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "32\r");
  EXPECT_EQ(pc.reply_to("CH2?\r").rfind(":CH2:PROBE", 0), 0u);
  for (const char* model : {"TDS 2024", "TDS 2014", "TDS 2004B", "TDS 224"})
    EXPECT_EQ(base::model_channels(model), 4) << model;
  for (const char* model : {"TDS 2022", "TDS 1012B", "TDS 1001", "TDS 210", "TPS 2012"})
    EXPECT_EQ(base::model_channels(model), 2) << model;
  for (const char* model : {"", "DSO 2024", "TDS"}) EXPECT_EQ(base::model_channels(model), 0) << model;
}

TEST(SimIdentity, TheFrontPanelLockIsKeptAndAsked) {
  PcEnd pc{Scenario{}};
  EXPECT_EQ(pc.reply_to("LOCK?\r"), ":LOCK NONE\r");
  EXPECT_EQ(pc.reply_to("LOCk ALL\r", 100 * kMs), "");
  EXPECT_TRUE(pc.inst.panel_locked());
  EXPECT_EQ(pc.reply_to("lock?\r"), ":LOCK ALL\r");
  EXPECT_EQ(pc.reply_to("UNLOCK ALL;:LOCK?\r"), ":LOCK NONE\r");
  EXPECT_FALSE(pc.inst.panel_locked());
  pc.reply_to("LOCK ALL\r", 100 * kMs);
  pc.reply_to("LOCK NONE\r", 100 * kMs);
  EXPECT_FALSE(pc.inst.panel_locked());
  pc.reply_to("LOCK SOME\r", 100 * kMs);   // a bad argument changes nothing
  EXPECT_FALSE(pc.inst.panel_locked());
}

TEST(SimMeasurement, ItMeasuresItsTrueSignal) {
  // CH1: a 0.8 V sine of 1 kHz, CH2 a 0.5 V square (the default scenario), 5 periods shown.
  PcEnd pc{Scenario{}};
  struct Case {
    const char* line;
    double expected, within;
  } cases[] = {
      {"MEASU:IMM:SOU CH1;TYP FREQ;:MEASU:IMM:VAL?\r", 1000.0, 1.0},
      {"MEASUREMENT:IMMED:TYPE PERIOD;VALUE?\r", 1e-3, 1e-6},
      {"MEASU:IMM:TYP PK2PK;VAL?\r", 1.6, 0.005},
      {"MEASU:IMM:TYP MAXI;VAL?\r", 0.8, 0.005},
      {"MEASU:IMM:TYP CRMS;VAL?\r", 0.8 / std::sqrt(2.0), 0.005},
      {"MEASU:IMM:TYP MEAN;VAL?\r", 0.0, 0.005},
      {"MEASU:IMM:SOU CH2;TYP PWI;VAL?\r", 0.5 / pc.inst.scenario().channel[1].frequency, 1e-6},
  };
  for (const Case& c : cases) {
    const std::string reply = pc.reply_to(c.line);
    ASSERT_EQ(reply.rfind(":MEASUREMENT:IMMED:VALUE ", 0), 0u) << c.line << reply;
    EXPECT_NEAR(value_of(reply), c.expected, c.within) << c.line << reply;
  }
  EXPECT_EQ(pc.reply_to("MEASU:IMM:TYP?;SOU?\r"), ":MEASUREMENT:IMMED:TYPE PWIDTH;:MEASUREMENT:IMMED:SOURCE CH2\r");
}

TEST(SimMeasurement, NoValueWhereItCannotMeasure) {
  Scenario s;
  s.channel[3].on = false;
  s.channel[2].signal = sim::SignalKind::Dc;
  s.channel[0].frequency = 50.0;   // a tenth of a period in the record
  PcEnd pc{s};
  for (const char* line : {"MEASU:IMM:SOU CH1;TYP FREQ;VAL?\r", "MEASU:IMM:SOU CH3;TYP PERI;VAL?\r",
                           "MEASU:IMM:SOU CH4;TYP PK2;VAL?\r"})
    EXPECT_EQ(pc.reply_to(line), ":MEASUREMENT:IMMED:VALUE 9.9E37\r") << line;
}

}  // namespace
