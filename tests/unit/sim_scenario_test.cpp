// Scenario files and overrides of the simulated instrument, and its number texts.
#include <gtest/gtest.h>

#include <string>

#include "sim/number_format.h"
#include "sim/scenario.h"

namespace {

using sim::Scenario;
using sim::ScenarioError;

TEST(SimScenario, DefaultsShowFourDistinctSignals) {
  Scenario s;
  for (const sim::ChannelSetup& c : s.channel) EXPECT_TRUE(c.on);
  EXPECT_NE(s.channel[0].signal, s.channel[1].signal);
  EXPECT_NE(s.channel[1].signal, s.channel[2].signal);
  EXPECT_GT(s.channel[3].noise, 0.0);
  EXPECT_EQ(s.baud, 19200u);
  EXPECT_EQ(s.parity, pc::Parity::None);
  EXPECT_EQ(s.terminator, sim::Terminator::CR);
  EXPECT_EQ(s.accepted_line_ends, sim::kAllLineEnds);
  EXPECT_TRUE(sim::is_time_base(s.time_per_div));
}

TEST(SimScenario, FileLinesCommentsAndCase) {
  Scenario s;
  sim::apply_scenario_text(s,
                           "# a comment\n"
                           "\n"
                           "  CH2.Scale = 2e-3   # trailing comment\n"
                           "ch3.on=off\r\n"
                           "ch4.coupling = GND\n"
                           "horizontal.scale = 2.5E-6\n"
                           "trigger.source = Ext5\n"
                           "line.parity = even\n"
                           "line.terminator = LF\n"
                           "line.accept = lf, crlf\n"
                           "firmware = old\n"
                           "fault.scope = wakeup,curve\n"
                           "fault.missing_keyword = scale\n"
                           "ch2.duty = 25\n"
                           "ch2.edge = 1e-5\n"
                           "ch4.delay = -2.5e-4\n",
                           "test.scn");
  EXPECT_DOUBLE_EQ(s.channel[1].volts_per_div, 2e-3);
  EXPECT_FALSE(s.channel[2].on);
  EXPECT_EQ(s.channel[3].coupling, sim::Coupling::GND);
  EXPECT_DOUBLE_EQ(s.time_per_div, 2.5e-6);
  EXPECT_EQ(s.trigger_source, sim::TriggerSource::EXT5);
  EXPECT_EQ(s.parity, pc::Parity::Even);
  EXPECT_EQ(s.terminator, sim::Terminator::LF);
  EXPECT_EQ(s.accepted_line_ends,
            sim::line_end_bit(sim::Terminator::LF) | sim::line_end_bit(sim::Terminator::CRLF));
  EXPECT_EQ(s.firmware, sim::Firmware::Old);
  EXPECT_EQ(s.fault.scope, unsigned{sim::kScopeWakeup | sim::kScopeCurve});
  EXPECT_EQ(s.fault.missing_keyword, "SCALE");
  EXPECT_DOUBLE_EQ(s.channel[1].duty, 25);
  EXPECT_DOUBLE_EQ(s.channel[1].edge, 1e-5);
  EXPECT_DOUBLE_EQ(s.channel[3].delay, -2.5e-4);
}

TEST(SimScenario, ErrorsNameTheKeyTheValueAndTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"ch5.on = on", "test.scn:1: unknown key 'ch5.on'"},
      {"\nch1.colour = red", "test.scn:2: unknown key 'ch1.colour'"},
      {"volume = 11", "test.scn:1: unknown key 'volume'"},
      {"ch1.probe = 7", "test.scn:1: bad value '7' for ch1.probe: expected 1, 10, 100 or 1000"},
      {"ch1.scale = fast", "test.scn:1: bad value 'fast' for ch1.scale"},
      {"ch1.scale = 1.0x", "test.scn:1: bad value '1.0x' for ch1.scale"},
      {"ch1.scale = nan", "test.scn:1: bad value 'nan' for ch1.scale"},
      {"ch1.on = maybe", "test.scn:1: bad value 'maybe' for ch1.on: expected on or off"},
      {"horizontal.scale = 3e-4", "test.scn:1: bad value '3e-4' for horizontal.scale"},
      {"line.baud = 14400", "test.scn:1: bad value '14400' for line.baud"},
      {"line.baud = -1", "test.scn:1: bad value '-1' for line.baud"},
      {"line.accept = cr,tab", "test.scn:1: bad value 'cr,tab' for line.accept"},
      {"seed = 99999999999999999999999", "test.scn:1: bad value"},
      {"fault.every = 0", "test.scn:1: bad value '0' for fault.every"},
      {"ch2.duty = 0", "test.scn:1: bad value '0' for ch2.duty"},
      {"ch2.duty = 100", "test.scn:1: bad value '100' for ch2.duty"},
      {"ch3.edge = -1e-6", "test.scn:1: bad value '-1e-6' for ch3.edge"},
      {"just words", "test.scn:1: 'just words' is not key=value"},
      {"= 5", "test.scn:1: '= 5' is not key=value"},
  };
  for (const Case& c : cases) {
    Scenario s;
    try {
      sim::apply_scenario_text(s, c.text, "test.scn");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
  }
}

TEST(SimScenario, OverridesAndFiles) {
  Scenario s;
  sim::apply_override(s, "ch1.frequency=2500");
  EXPECT_DOUBLE_EQ(s.channel[0].frequency, 2500.0);
  EXPECT_THROW(sim::apply_override(s, "ch1.frequency"), ScenarioError);
  EXPECT_THROW(sim::load_scenario_file("/nonexistent/x.scn"), ScenarioError);
}

TEST(SimScenario, TimeBasesOfTheInstrument) {
  for (double ok : {2.5e-9, 5e-9, 1e-8, 2.5e-4, 5e-4, 1e-3, 1.0, 50.0})
    EXPECT_TRUE(sim::is_time_base(ok)) << ok;
  for (double bad : {1e-9, 2e-4, 7.5e-3, 100.0, 0.0})
    EXPECT_FALSE(sim::is_time_base(bad)) << bad;
}

TEST(SimNumberFormat, InstrumentForms) {
  struct Case {
    double value;
    int decimals;
    sim::NumberFault fault;
    const char* text;
  } cases[] = {
      {5e-4, 2, sim::NumberFault::None, "5.0E-4"},
      {-3.0, 2, sim::NumberFault::None, "-3.0E0"},
      {10.0, 2, sim::NumberFault::None, "1.0E1"},
      {0.0, 2, sim::NumberFault::None, "0.0E0"},
      {-0.0, 2, sim::NumberFault::None, "0.0E0"},
      {0.2, 2, sim::NumberFault::None, "2.0E-1"},
      {-1.25e-3, 2, sim::NumberFault::None, "-1.25E-3"},
      {1.02, 2, sim::NumberFault::None, "1.02E0"},
      {1.025, 1, sim::NumberFault::None, "1.0E0"},
      {9.999, 2, sim::NumberFault::None, "1.0E1"},
      {7.5002e-3, 4, sim::NumberFault::None, "7.5002E-3"},
      {2.5e-9, 2, sim::NumberFault::None, "2.5E-9"},
      {5e-4, 2, sim::NumberFault::NoDot, "5E-4"},
      {-1.25e-3, 2, sim::NumberFault::NoDot, "-125E-5"},
      {5e-4, 2, sim::NumberFault::NoExponent, "0.0005"},
      {-3.0, 2, sim::NumberFault::NoExponent, "-3.0"},
      {1000.0, 2, sim::NumberFault::NoExponent, "1000.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::format_number(c.value, sim::NumberStyle{c.decimals, c.fault}), c.text)
        << c.value;
}

}  // namespace
