// The simulated acquisitions: levels follow scale and position, the trigger places the record,
// the ADC clips, and the same acquisition is made again exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/signals.h"

namespace {

using sim::Record;
using sim::Scenario;
using sim::SignalGenerator;

Scenario sine_on_ch1() {
  Scenario s;
  sim::ChannelSetup& c = s.channel[0];
  c.signal = sim::SignalKind::Sine;
  c.amplitude = 1.0;
  c.frequency = 1000.0;
  c.offset = 0.0;
  c.noise = 0.0;
  c.volts_per_div = 0.5;
  c.position = 1.0;
  s.time_per_div = 5e-4;
  s.horizontal_position = 0.0;
  s.trigger_source = sim::TriggerSource::CH1;
  s.trigger_level = 0.5;
  return s;
}

TEST(SimSignals, LevelsFollowScaleAndPosition) {
  Scenario s = sine_on_ch1();
  Record r = SignalGenerator(s).record(0, 0);
  // 1 V peak at 0.5 V/div is 2 divisions, 50 levels, around the position's 25.
  EXPECT_EQ(*std::max_element(r.begin(), r.end()), 75);
  EXPECT_EQ(*std::min_element(r.begin(), r.end()), -25);

  s.channel[0].coupling = sim::Coupling::GND;
  Record g = SignalGenerator(s).record(0, 0);
  EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](int8_t v) { return v == 25; }));
}

TEST(SimSignals, ClipsLikeTheConverter) {
  Scenario s = sine_on_ch1();
  s.channel[0].amplitude = 10.0;
  Record r = SignalGenerator(s).record(0, 0);
  EXPECT_EQ(*std::max_element(r.begin(), r.end()), 127);
  EXPECT_EQ(*std::min_element(r.begin(), r.end()), -128);
}

TEST(SimSignals, TheTriggerPointIsARisingCrossingOfTheLevel) {
  for (double position : {0.0, 1e-3, -1e-3}) {
    Scenario s = sine_on_ch1();
    s.horizontal_position = position;
    SignalGenerator g(s);
    const double p = g.trigger_index();
    EXPECT_DOUBLE_EQ(p, 1250.0 - position / 2e-6);
    Record r = g.record(0, 0);
    const int level = static_cast<int>(std::lround(0.5 / 0.5 * 25 + 25));  // 50
    const auto i = static_cast<size_t>(p);
    EXPECT_LE(r[i - 2], level) << position;
    EXPECT_GE(r[i + 2], level) << position;
    EXPECT_LT(r[i - 2], r[i + 2]) << position;
    EXPECT_NEAR(r[i], level, 1) << position;
  }
}

TEST(SimSignals, InvertAndACCoupling) {
  Scenario s = sine_on_ch1();
  s.channel[0].offset = 0.5;
  Record dc = SignalGenerator(s).record(0, 0);
  EXPECT_EQ(*std::max_element(dc.begin(), dc.end()), 100);
  s.channel[0].coupling = sim::Coupling::AC;
  Record ac = SignalGenerator(s).record(0, 0);
  EXPECT_EQ(*std::max_element(ac.begin(), ac.end()), 75);
  s.channel[0].invert = true;
  s.trigger_source = sim::TriggerSource::CH2;  // keep the same timing
  Record inv = SignalGenerator(s).record(0, 0);
  s.channel[0].invert = false;
  Record plain = SignalGenerator(s).record(0, 0);
  for (size_t i = 0; i < sim::kRecordLength; i += 97) EXPECT_NEAR(inv[i] - 25, -(plain[i] - 25), 1);
}

TEST(SimSignals, SameAcquisitionSameRecordNewAcquisitionNewNoise) {
  Scenario s = sine_on_ch1();
  s.channel[0].noise = 0.05;
  s.seed = 42;
  SignalGenerator a(s), b(s);
  EXPECT_EQ(a.record(0, 3), b.record(0, 3));
  EXPECT_NE(a.record(0, 3), a.record(0, 4));
  s.seed = 43;
  EXPECT_NE(SignalGenerator(s).record(0, 3), a.record(0, 3));
  // Without noise and trigger jitter a channel is the same in every triggered acquisition;
  // the jitter moves the trigger point by a fraction of a sample from one to the next.
  s.trigger_jitter = 0;
  EXPECT_EQ(SignalGenerator(s).record(1, 0), SignalGenerator(s).record(1, 9));
  s.trigger_jitter = 0.2;
  const SignalGenerator j(s);
  const double dt = s.time_per_div / 250;
  double spread = 0;
  for (uint64_t n = 0; n < 200; ++n) spread = std::max(spread, std::fabs(j.trigger_time(n) - j.trigger_time(0)));
  EXPECT_GT(spread, 0.05 * dt);
  EXPECT_LT(spread, 2 * dt);
}

TEST(SimSignals, PeakDetectPairsBracketTheSignal) {
  Scenario s = sine_on_ch1();
  s.channel[0].frequency = 20000;  // 25 periods a record: steep enough to open every pair
  const SignalGenerator g(s);
  const Record r = g.peak_record(0, 7);
  const double dt = s.time_per_div / 250, t0 = g.trigger_time(7);
  const sim::ChannelSetup& c = s.channel[0];
  double widest = 0;
  for (size_t k = 0; k < 1250; ++k) {
    ASSERT_LE(r[2 * k], r[2 * k + 1]) << "pair " << k;
    widest = std::max(widest, double(r[2 * k + 1] - r[2 * k]));
    for (int j = 0; j <= 20; ++j) {
      const double t = t0 + (2.0 * k + j / 10.0 - g.trigger_index()) * dt;
      const double level = g.clean_volts(0, t) / c.volts_per_div * 25 + c.position * 25;
      ASSERT_GE(level, r[2 * k] - 0.5) << "pair " << k;
      ASSERT_LE(level, r[2 * k + 1] + 0.5) << "pair " << k;
    }
  }
  EXPECT_GT(widest, 5);
}

TEST(SimSignals, NoCrossingMeansAFreeRunningRecord) {
  Scenario s = sine_on_ch1();
  s.trigger_level = 5.0;  // beyond the sine's peak
  SignalGenerator g(s);
  EXPECT_FALSE(g.triggered());
  EXPECT_NE(g.record(0, 0), g.record(0, 1));
  s.trigger_source = sim::TriggerSource::EXT;
  EXPECT_FALSE(SignalGenerator(s).triggered());
}

}  // namespace

namespace {

// Rising crossings of the mid level in a record: the periods it shows.
int rising_crossings(const Record& r) {
  int n = 0;
  for (size_t i = 1; i < r.size(); ++i)
    if (r[i - 1] < 25 && r[i] >= 25) ++n;
  return n;
}

TEST(SimSignals, TheFrequencyStepsAtTheAcquisitionTheScenarioNames) {
  Scenario s = sine_on_ch1();
  sim::apply_override(s, "step.after=4");
  sim::apply_override(s, "ch1.step_frequency=2000");
  const SignalGenerator g(s);
  const SignalGenerator before(sine_on_ch1());
  // 5 ms of record: 5 periods of 1 kHz, then 10 of 2 kHz; the acquisitions before the step
  // are those of the signal without one.
  EXPECT_EQ(rising_crossings(g.record(0, 3)), 5);
  EXPECT_EQ(g.record(0, 3), before.record(0, 3));
  EXPECT_EQ(rising_crossings(g.record(0, 4)), 10);
  EXPECT_EQ(rising_crossings(g.shown_record(0, sim::AcquireMode::Sample, 9, 9)), 10);
  EXPECT_THROW(sim::apply_override(s, "ch1.step_frequency=0"), sim::ScenarioError);
}

}  // namespace
