// What the host makes of the instrument's answers to the control panel's queries, and the
// arguments of the panel's steps: the instrument's own steps, beyond its range too, so that
// the instrument's refusal is what the person sees.
#include <gtest/gtest.h>

#include <string>

#include "control/commands.h"
#include "control/instrument_control.h"

namespace {

using control::InstrumentSettings;
using control::Setting;

const char* const kAnswer =
    ":CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 1.0E0;POSITION 2.5E0;COUPLING DC;"
    "BANDWIDTH OFF;INVERT OFF;:CH2:PROBE 1.0E0;CURRENTPROBE 1.0E0;SCALE 2.0E-3;POSITION 0.0E0;"
    "COUPLING AC;BANDWIDTH ON;INVERT ON;:HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION -1.0E-4;"
    ":TRIGGER:MAIN:MODE NORMAL;TYPE EDGE;LEVEL 2.0E-1;HOLDOFF:VALUE 5.0E-7;EDGE:SOURCE CH2;"
    "COUPLING DC;SLOPE FALL;:ACQUIRE:STOPAFTER SEQUENCE;STATE 1;MODE AVERAGE;NUMAVG 16;"
    ":TRIGGER:STATE READY;20";

InstrumentSettings parsed() {
  InstrumentSettings s;
  std::optional<unsigned> esr;
  EXPECT_TRUE(control::parse_settings_answer(kAnswer, &s, &esr));
  EXPECT_EQ(esr, 20u);
  return s;
}

TEST(InstrumentControlAnswers, EveryFieldOfThePanelsAnswerIsTaken) {
  const InstrumentSettings s = parsed();
  EXPECT_EQ(s.channel[0].scale, 1.0);
  EXPECT_EQ(s.channel[0].position, 2.5);
  EXPECT_EQ(s.channel[0].probe, 10.0);
  EXPECT_EQ(s.channel[1].coupling, "AC");
  EXPECT_EQ(s.channel[1].bandwidth, true);
  EXPECT_EQ(s.channel[1].invert, true);
  EXPECT_EQ(s.time_base, 5e-4);
  EXPECT_EQ(s.horizontal_position, -1e-4);
  EXPECT_EQ(s.trigger_level, 0.2);
  EXPECT_EQ(s.trigger_source, "CH2");
  EXPECT_EQ(s.trigger_slope, "FALL");
  EXPECT_EQ(s.trigger_mode, "NORMAL");
  EXPECT_EQ(s.acquire_mode, "AVERAGE");
  EXPECT_EQ(s.numavg, 16u);
  EXPECT_EQ(s.running, true);
  EXPECT_EQ(s.single, true);
  EXPECT_EQ(control::run_state_text(s), "waiting for a trigger, single");
}

TEST(InstrumentControlAnswers, WhatIsNoAnswerLeavesTheSettingsAsTheyWere) {
  for (const char* junk : {"", "garbage", ":CH1:SCALE LOTS", ";;;", ":CH9:SCALE 1.0E0",
                           ":ACQUIRE:STATE MAYBE", ":CH1:BANDWIDTH 7"}) {
    InstrumentSettings s = parsed();
    EXPECT_FALSE(control::parse_settings_answer(junk, &s)) << junk;
    EXPECT_EQ(s.channel[0].scale, 1.0) << junk;
    EXPECT_EQ(s.running, true) << junk;
    EXPECT_EQ(s.channel[0].bandwidth, false) << junk;
  }
}

TEST(InstrumentControlAnswers, TheRunStateAsTheInstrumentSaysIt) {
  struct Case {
    const char* answer;
    const char* text;
  } cases[] = {
      {":ACQUIRE:STATE 0;:ACQUIRE:STOPAFTER RUNSTOP;:TRIGGER:STATE SAVE", "stopped"},
      {":ACQUIRE:STATE 1;:ACQUIRE:STOPAFTER RUNSTOP;:TRIGGER:STATE TRIGGER", "running"},
      {":ACQUIRE:STATE 1;:ACQUIRE:STOPAFTER RUNSTOP;:TRIGGER:STATE AUTO", "running"},
      {":ACQUIRE:STATE 1;:ACQUIRE:STOPAFTER RUNSTOP;:TRIGGER:STATE ARMED", "waiting for a trigger"},
      {":ACQUIRE:STATE 0;:ACQUIRE:STOPAFTER SEQUENCE;:TRIGGER:STATE SAVE", "stopped"},
      {":ACQUIRE:STATE 1;:ACQUIRE:STOPAFTER SEQUENCE;:TRIGGER:STATE TRIGGER",
       "running, single"},
      {":TRIGGER:STATE SAVE", ""},   // the run state never said
  };
  for (const Case& c : cases) {
    InstrumentSettings s;
    control::parse_settings_answer(c.answer, &s);
    EXPECT_EQ(control::run_state_text(s), c.text) << c.answer;
  }
}

TEST(InstrumentControlAnswers, TheEventsOfTheQueue) {
  EXPECT_EQ(control::events_text(":ALLEV 222,\"Data out of range\""), "222 Data out of range");
  EXPECT_EQ(control::events_text(":ALLEV 222,\"Data out of range; CH1:VOLTS 100\",224,\"Illegal parameter value\""),
            "222 Data out of range; CH1:VOLTS 100; 224 Illegal parameter value");
  EXPECT_EQ(control::events_text(":ALLEV 0,\"No events to report - queue empty\""), "");
  EXPECT_EQ(control::events_text("113,\"Undefined header\""), "113 Undefined header");
  // What a reply brings is kept short and printable.
  const std::string noisy = control::events_text(":ALLEV 222,\"a\x01\x7f" + std::string(500, 'x') + "\"");
  EXPECT_LE(noisy.size(), 160u);
  EXPECT_EQ(noisy.find('\x01'), std::string::npos);
}

TEST(InstrumentControlSteps, TheInstrumentsOwnStepsAndOneBeyond) {
  const InstrumentSettings s = parsed();
  struct Case {
    Setting setting;
    int channel;
    int step;
    const char* command;
  } cases[] = {
      {Setting::Scale, 0, 1, "CH1:VOLTS 2.0000E+00"},
      {Setting::Scale, 0, -1, "CH1:VOLTS 5.0000E-01"},
      {Setting::Scale, 1, -1, "CH2:VOLTS 1.0000E-03"},   // below the instrument's 2 mV: it says so
      {Setting::Position, 0, 1, "CH1:POSITION 2.7000E+00"},
      {Setting::Coupling, 0, 1, "CH1:COUPLING AC"},
      {Setting::Coupling, 0, -1, "CH1:COUPLING GND"},
      {Setting::Bandwidth, 1, 1, "CH2:BANDWIDTH OFF"},
      {Setting::Invert, 0, 1, "CH1:INVERT ON"},
      {Setting::Probe, 0, 1, "CH1:PROBE 100"},
      {Setting::Probe, 1, -1, "CH2:PROBE 1000"},
      {Setting::TimeBase, 0, 1, "HOR:MAI:SCALE 1.0000E-03"},
      {Setting::TimeBase, 0, -1, "HOR:MAI:SCALE 2.5000E-04"},
      {Setting::HorizontalPosition, 0, 1, "HOR:MAI:POSITION 1.5000E-04"},
      {Setting::TriggerSource, 0, 1, "TRIG:MAI:EDGE:SOURCE CH3"},
      {Setting::TriggerLevel, 0, 1, "TRIG:MAI:LEVEL 2.0040E-01"},   // 0.2 division of CH2's 2 mV
      {Setting::TriggerSlope, 0, 1, "TRIG:MAI:EDGE:SLOPE RISE"},
      {Setting::TriggerMode, 0, 1, "TRIG:MAI:MODE AUTO"},
      {Setting::AcquireMode, 0, 1, "ACQ:MODE SAMPLE"},
      {Setting::Averages, 0, 1, "ACQ:NUMAVG 64"},
  };
  for (const Case& c : cases) {
    const auto a = control::stepped_argument(s, c.setting, c.channel, c.step);
    ASSERT_TRUE(a) << c.command;
    EXPECT_EQ(control::set_command(c.setting, c.channel, *a), c.command);
  }
  InstrumentSettings few = s;
  few.numavg = 128;
  EXPECT_EQ(control::stepped_argument(few, Setting::Averages, 0, 1), "256");   // refused there
  // Nothing known, nothing sent.
  EXPECT_FALSE(control::stepped_argument(InstrumentSettings{}, Setting::Scale, 0, 1));
  EXPECT_FALSE(control::stepped_argument(InstrumentSettings{}, Setting::TriggerMode, 0, 1));
}

TEST(InstrumentControlSteps, TheValuesAsThePanelShowsThem) {
  const InstrumentSettings s = parsed();
  EXPECT_EQ(control::setting_text(s, Setting::Scale, 1), "2mV");
  EXPECT_EQ(control::setting_text(s, Setting::Scale, 0), "1V");
  EXPECT_EQ(control::setting_text(s, Setting::Position, 0), "2.50 div");
  EXPECT_EQ(control::setting_text(s, Setting::Probe, 0), "10X");
  EXPECT_EQ(control::setting_text(s, Setting::TimeBase, 0), "500us");
  EXPECT_EQ(control::setting_text(s, Setting::HorizontalPosition, 0), "-100us");
  EXPECT_EQ(control::setting_text(s, Setting::TriggerSlope, 0), "falling");
  EXPECT_EQ(control::setting_text(s, Setting::AcquireMode, 0), "average");
  EXPECT_EQ(control::setting_text(s, Setting::Bandwidth, 1), "on");
  EXPECT_EQ(control::setting_text(InstrumentSettings{}, Setting::Scale, 2), "?");
}

}  // namespace
