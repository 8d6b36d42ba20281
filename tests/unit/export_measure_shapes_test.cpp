// Every measurement against the simulated instrument's signals of known shape: squares with
// known edge times, a pulse train with a known duty cycle, channels with a known delay. The
// expected values come from the signals' definitions; the tolerances from the sampling
// (2 us a sample) and the quantisation (one level, 1/25 division).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "export/measurements.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace {

using records::Gate;
using records::Measurements;
using records::RecordScale;

constexpr double kDt = 2e-6;   // 0.5 ms/div over 250 samples a division
constexpr double kPi = 3.14159265358979323846;

struct Channel {
  std::vector<int16_t> levels;
  RecordScale scale;
};

// Channel `ch` of the first acquisition of the default set-up with `keys` applied.
Channel acquire(const std::vector<std::string>& keys, size_t ch) {
  sim::Scenario s;
  s.time_per_div = 5e-4;
  for (const std::string& k : keys) sim::apply_override(s, k);
  const sim::SignalGenerator g(s);
  const sim::Record r = g.record(ch, 0);
  Channel c;
  c.levels.assign(r.begin(), r.end());
  c.scale.volts_per_div = s.channel[ch].volts_per_div;
  c.scale.ground_level = int16_t(std::lround(s.channel[ch].position * 25));
  c.scale.sample_interval_s = s.time_per_div / 250;
  return c;
}

Measurements measure(const Channel& c, Gate gate = {}) {
  return records::measure(c.levels.data(), c.levels.size(), c.scale, gate);
}

// Expected value and tolerance of one field; a NaN value means "empty".
struct Expect {
  const char* field;
  double value, tolerance;
};

struct ShapeCase {
  const char* name;
  std::vector<std::string> keys;   // applied to CH1, which also triggers
  std::vector<Expect> expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class KnownShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(KnownShapes, EveryMeasurementMatchesTheSignalsDefinition) {
  const ShapeCase& c = GetParam();
  const Measurements m = measure(acquire(c.keys, 0));
  for (const Expect& e : c.expected) {
    const records::MeasurementField* f = records::measurement_field(e.field);
    ASSERT_NE(f, nullptr) << e.field;
    const std::optional<double>& v = m.*(f->value);
    if (std::isnan(e.value)) {
      EXPECT_FALSE(v) << e.field << " = " << v.value_or(0);
    } else {
      ASSERT_TRUE(v) << e.field;
      EXPECT_NEAR(*v, e.value, e.tolerance) << e.field;
    }
  }
}

const double kEmpty = std::nan("");
// 2 V over 0.5 V/div is 100 levels of 20 mV; times within a sample.
const std::vector<std::string> kSquare = {
    "ch1.scale=0.5", "ch1.position=-2", "ch1.signal=square", "ch1.amplitude=1",
    "ch1.offset=1",  "ch1.frequency=1000", "ch1.edge=20e-6", "trigger.level=1"};
// A square of 0..2 V with linear edges lasting T = 25 us: each edge's mean square is 4/3 V^2
// where a step would give 2, so the mean square is 2 - 2 (2/3) T / 1 ms.
const double kSquareRms = std::sqrt(2 - 2 * (2.0 / 3) * 25e-6 / 1e-3);

std::vector<std::string> with(std::vector<std::string> keys, std::vector<std::string> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Export, KnownShapes,
    testing::Values(
        ShapeCase{"square_with_20us_edges",
                  kSquare,
                  {{"min_v", 0, 0.021},          {"max_v", 2, 0.021},
                   {"vpp_v", 2, 0.041},          {"top_v", 2, 0.021},
                   {"base_v", 0, 0.021},         {"amplitude_v", 2, 0.041},
                   {"mean_v", 1, 0.02},          {"rms_v", kSquareRms, 0.02},
                   {"cycle_mean_v", 1, 0.02},    {"cycle_rms_v", kSquareRms, 0.02},
                   {"frequency_hz", 1000, 2},    {"period_s", 1e-3, 2e-6},
                   {"rise_time_s", 20e-6, 1e-6}, {"fall_time_s", 20e-6, 1e-6},
                   {"positive_width_s", 500e-6, 2e-6}, {"negative_width_s", 500e-6, 2e-6},
                   {"positive_duty_pct", 50, 0.4},     {"overshoot_pct", 0, 1.1}}},
        ShapeCase{"pulse_train_25_percent",
                  {"ch1.scale=0.2", "ch1.position=-2", "ch1.signal=square",
                   "ch1.amplitude=0.5", "ch1.offset=0.5", "ch1.frequency=2000", "ch1.duty=25",
                   "ch1.edge=10e-6", "trigger.level=0.5"},
                  {{"top_v", 1, 0.009},           {"base_v", 0, 0.009},
                   {"mean_v", 0.25, 0.01},        {"cycle_mean_v", 0.25, 0.01},
                   {"frequency_hz", 2000, 4},     {"period_s", 500e-6, 1e-6},
                   {"rise_time_s", 10e-6, 1e-6},  {"fall_time_s", 10e-6, 1e-6},
                   {"positive_width_s", 125e-6, 2e-6}, {"negative_width_s", 375e-6, 2e-6},
                   {"positive_duty_pct", 25, 0.5}}},
        ShapeCase{"narrow_pulses_5_percent",
                  with(kSquare, {"ch1.duty=5", "ch1.edge=4e-6", "ch1.frequency=500"}),
                  {{"top_v", 2, 0.021},            {"base_v", 0, 0.021},
                   {"period_s", 2e-3, 2e-6},        {"positive_width_s", 100e-6, 2e-6},
                   {"positive_duty_pct", 5, 0.2},   {"rise_time_s", 4e-6, 1e-6}}},
        ShapeCase{"sine",
                  {"ch1.scale=0.2", "ch1.position=0", "ch1.signal=sine", "ch1.amplitude=0.8",
                   "ch1.frequency=1000", "trigger.level=0"},
                  // 10 % to 90 % of a sine's swing: asin(0.8) on either side of its mean.
                  {{"vpp_v", 1.6, 0.017},  {"rms_v", 0.8 / std::sqrt(2), 0.01},
                   {"cycle_rms_v", 0.8 / std::sqrt(2), 0.005},
                   {"cycle_mean_v", 0, 0.005},
                   {"frequency_hz", 1000, 2},
                   {"rise_time_s", 2 * std::asin(0.8) / (2 * kPi * 1000), 8e-6},
                   {"positive_duty_pct", 50, 0.5},
                   {"overshoot_pct", 0, 2.6}}},
        ShapeCase{"square_in_noise",
                  with(kSquare, {"ch1.noise=0.04"}),   // two levels rms
                  {{"top_v", 2, 0.04},             {"base_v", 0, 0.04},
                   {"frequency_hz", 1000, 5},      {"positive_width_s", 500e-6, 6e-6},
                   {"positive_duty_pct", 50, 1},   {"rise_time_s", 20e-6, 6e-6}}},
        ShapeCase{"flat_line_has_no_edge",
                  {"ch1.signal=dc", "ch1.offset=0.3", "ch1.scale=0.1", "ch1.position=0"},
                  {{"mean_v", 0.3, 0.004},        {"top_v", 0.3, 0.004},
                   {"amplitude_v", 0, 1e-12},     {"frequency_hz", kEmpty, 0},
                   {"period_s", kEmpty, 0},       {"rise_time_s", kEmpty, 0},
                   {"fall_time_s", kEmpty, 0},    {"positive_width_s", kEmpty, 0},
                   {"negative_width_s", kEmpty, 0}, {"positive_duty_pct", kEmpty, 0},
                   {"overshoot_pct", kEmpty, 0},  {"cycle_mean_v", kEmpty, 0},
                   {"cycle_rms_v", kEmpty, 0}}},
        ShapeCase{"slow_square_one_edge_only",
                  // 100 Hz: the record's 5 ms hold one rising edge and no whole period.
                  with(kSquare, {"ch1.frequency=100"}),
                  {{"rise_time_s", 20e-6, 1e-6},  {"fall_time_s", kEmpty, 0},
                   {"frequency_hz", kEmpty, 0},   {"positive_width_s", kEmpty, 0},
                   {"cycle_rms_v", kEmpty, 0},    {"top_v", 2, 0.021}}}),
    [](const testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

TEST(ExportMeasureGate, TheGateMeasuresOnlyTheSamplesInsideIt) {
  // A 1 kHz square: 500 samples a period, the rising edges at samples 250, 750, ...
  const Channel c = acquire(kSquare, 0);
  const Measurements whole = measure(c);
  ASSERT_TRUE(whole.frequency_hz);

  // Two whole periods, from the middle of a low part to the middle of one 1000 samples on.
  const Measurements two = measure(c, Gate{625, 1625});
  ASSERT_TRUE(two.period_s && two.mean_v);
  EXPECT_NEAR(*two.period_s, 1e-3, 2e-6);
  EXPECT_NEAR(*two.mean_v, 1, 0.02);

  // Only the high part of one period: no edge, so no timing; its mean is the top.
  const Measurements high = measure(c, Gate{1270, 1480});
  EXPECT_FALSE(high.frequency_hz || high.rise_s || high.fall_s || high.positive_width_s);
  EXPECT_NEAR(*high.mean_v, 2, 0.021);
  EXPECT_NEAR(*high.min_v, 2, 0.021);

  // One pulse: its width, no period.
  const Measurements pulse = measure(c, Gate{1100, 1600});
  ASSERT_TRUE(pulse.positive_width_s);
  EXPECT_NEAR(*pulse.positive_width_s, 500e-6, 2e-6);
  EXPECT_FALSE(pulse.period_s);
  EXPECT_FALSE(pulse.negative_width_s);

  // A gate past the samples, or empty, measures nothing.
  for (const Gate g : {Gate{2600, 2700}, Gate{1000, 1000}, Gate{1200, 900}}) {
    const Measurements none = measure(c, g);
    EXPECT_FALSE(none.min_v || none.mean_v || none.frequency_hz);
  }
}

TEST(ExportMeasureGate, OnlyTheSamplesThatCameAreMeasured) {
  // A read cut after 600 samples: what came holds one rising edge and the pulse after it,
  // the zeros behind them are no samples.
  Channel c = acquire(kSquare, 0);
  const size_t came = 600;
  std::fill(c.levels.begin() + came, c.levels.end(), 0);
  const Measurements m = records::measure(c.levels.data(), came, c.scale);
  ASSERT_TRUE(m.min_v && m.rise_s);
  EXPECT_NEAR(*m.min_v, 0, 0.021);   // the ground is at level -50; a zero level would be 1 V
  EXPECT_FALSE(m.period_s);
  EXPECT_EQ(records::measure(c.levels.data(), 0, c.scale).mean_v, std::nullopt);
}

struct DelayCase {
  const char* name;
  std::vector<std::string> keys;
  size_t other;   // the channel measured against CH1
  records::Edge edge;
  double delay_s, phase_deg;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class KnownDelays : public testing::TestWithParam<DelayCase> {};

TEST_P(KnownDelays, DelayAndPhaseMatchTheSignalsShift) {
  const DelayCase& c = GetParam();
  const Measurements a = measure(acquire(c.keys, 0));
  const Measurements b = measure(acquire(c.keys, c.other));
  const records::BetweenChannels d = records::measure_between(a, b, c.edge, kDt);
  ASSERT_TRUE(d.delay_s && d.phase_deg);
  EXPECT_NEAR(*d.delay_s, c.delay_s, 1e-6);
  EXPECT_NEAR(*d.phase_deg, c.phase_deg, 0.5);
}

std::vector<std::string> shifted(const char* ch, const char* delay) {
  const std::string p = std::string(ch) + ".";
  return with(kSquare, {p + "scale=0.5", p + "position=1", p + "signal=square", p + "amplitude=1",
                        p + "offset=1", p + "frequency=1000", p + "edge=20e-6",
                        p + "delay=" + delay});
}

INSTANTIATE_TEST_SUITE_P(
    Export, KnownDelays,
    testing::Values(
        DelayCase{"ch3_100us_later_rising", shifted("ch3", "100e-6"), 2, records::Edge::Rising,
                  100e-6, 36},
        // CH1 falls at the record's first sample, an edge cut off; its first whole fall
        // comes after CH3's first.
        DelayCase{"ch3_100us_later_falling", shifted("ch3", "100e-6"), 2,
                  records::Edge::Falling, -900e-6, 36},
        DelayCase{"ch2_150us_earlier", shifted("ch2", "-150e-6"), 1, records::Edge::Rising,
                  -150e-6, -54},
        DelayCase{"sine_quarter_period_later",
                  with(kSquare, {"ch4.signal=sine", "ch4.amplitude=0.5", "ch4.frequency=1000",
                                 "ch4.scale=0.2", "ch4.position=0", "ch4.delay=250e-6",
                                 "ch4.noise=0", "ch4.coupling=dc"}),
                  3, records::Edge::Rising, 250e-6, 90},
        DelayCase{"three_quarters_later_reads_a_quarter_earlier", shifted("ch2", "750e-6"), 1,
                  records::Edge::Rising, -250e-6, -90}),
    [](const testing::TestParamInfo<DelayCase>& i) { return std::string(i.param.name); });

TEST(ExportMeasureBetween, ChannelsWithoutTheEdgeHaveNoDelay) {
  const Measurements square = measure(acquire(kSquare, 0));
  const Measurements flat = measure(acquire(with(kSquare, {"ch2.signal=dc"}), 1));
  for (const auto& [a, b] : {std::pair{&square, &flat}, std::pair{&flat, &square}}) {
    const records::BetweenChannels d = records::measure_between(*a, *b, records::Edge::Rising, kDt);
    EXPECT_FALSE(d.delay_s || d.phase_deg);
  }
  EXPECT_FALSE(records::measure_between(square, square, records::Edge::Rising, std::nullopt).delay_s);
}

TEST(ExportMeasureVolts, AComputedTraceMeasuresLikeARecord) {
  // The square in volts, 20 mV steps: the same figures as from its levels.
  const Channel c = acquire(kSquare, 0);
  std::vector<double> volts;
  for (int16_t l : c.levels) volts.push_back((l - c.scale.ground_level) * 0.02);
  const Measurements v = records::measure_volts(volts.data(), volts.size(), 0.02, kDt);
  const Measurements l = measure(c);
  for (const auto& f : records::kMeasurementTable) {
    ASSERT_EQ(bool(v.*f.value), bool(l.*f.value)) << f.name;
    if (l.*f.value) {
      EXPECT_NEAR(*(v.*f.value), *(l.*f.value), 1e-9 + 1e-9 * std::fabs(*(l.*f.value)))
          << f.name;
    }
  }
  EXPECT_FALSE(records::measure_volts(volts.data(), volts.size(), 0, kDt).mean_v);
}

TEST(ExportMeasureText, ValuesReadAsTheInstrumentShowsThem) {
  const struct {
    std::optional<double> v;
    const char* unit;
    const char* text;
  } table[] = {
      {1.5625, "V", "1.56V"},       {-0.16, "V", "-160mV"},     {1000, "Hz", "1.00kHz"},
      {5e-4, "s", "500us"},         {2.0e-5, "s", "20.0us"},    {9.9996e-4, "s", "1.00ms"},
      {25.04, "%", "25.0%"},        {-54.0, "deg", "-54.0deg"}, {0.0, "V", "0V"},
      {1234.4, "%", "1234%"},       {std::nullopt, "V", ""},    {3e-9, "s", "3.00ns"},
  };
  for (const auto& c : table) EXPECT_EQ(records::engineering_text(c.v, c.unit), c.text);
  // Cursor times take four digits.
  EXPECT_EQ(records::engineering_text(-1.252e-3, "s", 4), "-1.252ms");
  EXPECT_EQ(records::engineering_text(9.99996e-4, "s", 4), "1.000ms");
  EXPECT_EQ(records::engineering_text(2e-6, "s", 4), "2.000us");
  EXPECT_EQ(records::engineering_text(570.77, "Hz", 4), "570.8Hz");
}

}  // namespace
