// Every measurement against the simulated instrument's signals of known shape: squares with
// known edge times, a pulse train with a known duty cycle, channels with a known delay. The
// expected values come from the signals' definitions; the tolerances from the sampling
// (2 us a sample) and the quantisation (one level, 1/25 division).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "records/measurements.h"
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

// Channel `ch` of acquisition `acquisition` of the default set-up with `keys` applied.
Channel acquire(const std::vector<std::string>& keys, size_t ch, uint64_t acquisition = 0) {
  sim::Scenario s;
  s.time_per_div = 5e-4;
  for (const std::string& k : keys) sim::apply_override(s, k);
  const sim::SignalGenerator g(s);
  const sim::Record r = g.record(ch, acquisition);
  Channel c;
  c.levels.assign(r.begin(), r.end());
  c.scale.volts_per_div = s.channel[ch].volts_per_div;
  c.scale.ground_level = s.channel[ch].position * 25;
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
// 10 % to 90 % of a 1 kHz sine's swing: asin(0.8) on either side of its mean.
const double kSineRise = 2 * std::asin(0.8) / (2 * kPi * 1000);

const std::vector<std::string> kTriangle = {
    "ch1.scale=0.2", "ch1.position=-1.2", "ch1.signal=triangle", "ch1.amplitude=0.16",
    "ch1.frequency=500", "ch1.probe=1", "trigger.level=0"};
const std::vector<std::string> kFineTriangle = {
    "ch1.scale=0.05", "ch1.position=0", "ch1.signal=triangle", "ch1.amplitude=0.16",
    "ch1.frequency=500", "trigger.level=0"};
const std::vector<std::string> kNoisySine = {
    "ch1.scale=0.05", "ch1.position=-3", "ch1.signal=sine", "ch1.amplitude=0.04",
    "ch1.frequency=1500", "ch1.noise=0.008", "trigger.level=0"};
const std::vector<std::string> kSine = {
    "ch1.scale=0.2", "ch1.position=0", "ch1.signal=sine", "ch1.amplitude=0.8",
    "ch1.frequency=1000", "trigger.level=0"};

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
                  kSine,
                  {{"vpp_v", 1.6, 0.017},  {"rms_v", 0.8 / std::sqrt(2), 0.01},
                   {"cycle_rms_v", 0.8 / std::sqrt(2), 0.005},
                   {"cycle_mean_v", 0, 0.005},
                   {"frequency_hz", 1000, 2},
                   {"rise_time_s", kSineRise, 2e-6}, {"fall_time_s", kSineRise, 2e-6},
                   {"positive_duty_pct", 50, 0.5},
                   {"overshoot_pct", 0, 1e-9}}},
        ShapeCase{"coarse_sine",
                  // 25 levels of amplitude: each level holds for five samples around the
                  // 10 % and 90 % crossings, which fall on levels.
                  {"ch1.scale=0.5", "ch1.position=-3.8", "ch1.signal=sine", "ch1.amplitude=0.5",
                   "ch1.frequency=1000", "trigger.level=0"},
                  {{"rise_time_s", kSineRise, 2e-6}, {"fall_time_s", kSineRise, 2e-6},
                   {"top_v", 0.5, 0.021},          {"base_v", -0.5, 0.021},
                   {"positive_duty_pct", 50, 0.5}, {"overshoot_pct", 0, 1e-9}}},
        ShapeCase{"triangle",
                  // The simulated instrument's CH3: 40 levels from peak to peak, none of
                  // them a level the signal holds.
                  kTriangle,
                  {{"top_v", 0.16, 0.0081},        {"base_v", -0.16, 0.0081},
                   {"amplitude_v", 0.32, 0.017},    {"overshoot_pct", 0, 1e-9},
                   {"positive_duty_pct", 50, 0.5},  {"positive_width_s", 1e-3, 4e-6},
                   {"negative_width_s", 1e-3, 4e-6}, {"frequency_hz", 500, 1},
                   // 10 % to 90 % of the way from one peak to the other: 0.8 of 1 ms.
                   {"rise_time_s", 0.8e-3, 4e-6},   {"fall_time_s", 0.8e-3, 4e-6}}},
        ShapeCase{"fine_triangle",
                  kFineTriangle,
                  {{"top_v", 0.16, 0.0021},        {"base_v", -0.16, 0.0021},
                   {"overshoot_pct", 0, 1e-9},     {"positive_duty_pct", 50, 0.3},
                   {"rise_time_s", 0.8e-3, 4e-6}}},
        ShapeCase{"noisy_sine",
                  // The simulated instrument's CH4: noise of 4 levels rms on a sine of 20
                  // levels: no level of its own, so top and base are the extremes.
                  kNoisySine,
                  {{"overshoot_pct", 0, 1e-9}, {"frequency_hz", 1500, 10}}},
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

TEST(ExportMeasureLevels, WithoutALevelOfTheirOwnTopAndBaseAreTheExtremesOnEveryRead) {
  // Noise and quantisation give such a shape's histogram modes that move from read to read;
  // none of them is a level.
  const struct {
    const char* name;
    std::vector<std::string> keys;
  } cases[] = {{"triangle", kTriangle},
               {"fine_triangle", kFineTriangle},
               {"noisy_sine", kNoisySine},
               {"sine", kSine},
               {"triangle_in_noise", with(kFineTriangle, {"ch1.noise=0.004"})}};
  for (const auto& c : cases) {
    for (uint64_t acquisition = 0; acquisition < 4; ++acquisition) {
      SCOPED_TRACE(std::string(c.name) + " acquisition " + std::to_string(acquisition));
      const Measurements m = measure(acquire(c.keys, 0, acquisition));
      ASSERT_TRUE(m.top_v && m.max_v && m.base_v && m.min_v && m.overshoot_pct);
      EXPECT_DOUBLE_EQ(*m.top_v, *m.max_v);
      EXPECT_DOUBLE_EQ(*m.base_v, *m.min_v);
      EXPECT_DOUBLE_EQ(*m.overshoot_pct, 0);
    }
  }
}

// A pulse train of 0 and 100 levels (one volt a level), 500 samples a period, whose edges
// ring: a damped oscillation of `ring` levels that starts at each edge, overshooting the
// level reached; `noise` levels of deterministic pseudo-noise on top.
std::vector<int16_t> ringing_pulses(double high_samples, double ring, double noise) {
  std::vector<int16_t> v(2500);
  uint32_t seed = 12345;
  for (size_t i = 0; i < v.size(); ++i) {
    const double phase = std::fmod(double(i) + 100.5, 500.0);   // rising edges at 399.5 + 500k
    const bool high = phase < high_samples;
    const double since = high ? phase : phase - high_samples;
    const double ringing = ring * std::exp(-since / 12) * std::cos(2 * kPi * since / 10);
    seed = seed * 1664525u + 1013904223u;
    const double n = noise * (double(seed >> 8) / double(1u << 24) - 0.5) * std::sqrt(12.0);
    v[i] = int16_t(std::lround((high ? 100 + ringing : -ringing) + n));
  }
  return v;
}

TEST(ExportMeasureLevels, APulsesLevelsStandThroughItsRinging) {
  const struct {
    const char* name;
    double high_samples, ring, noise;
  } cases[] = {{"square_ringing_20", 250, 20, 0},
               {"narrow_pulses_ringing_30", 50, 30, 0},
               {"wide_pulses_ringing_15_in_noise", 450, 15, 1.5},
               {"square_ringing_40_in_noise", 250, 40, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> v = ringing_pulses(c.high_samples, c.ring, c.noise);
    RecordScale scale;
    scale.volts_per_div = 25;
    scale.sample_interval_s = 1e-6;
    const Measurements m = records::measure(v.data(), v.size(), scale);
    ASSERT_TRUE(m.top_v && m.base_v && m.overshoot_pct && m.positive_duty_pct);
    const double max = *std::max_element(v.begin(), v.end());
    EXPECT_NEAR(*m.top_v, 100, 0.6 + c.noise / 4);
    EXPECT_NEAR(*m.base_v, 0, 0.6 + c.noise / 4);
    EXPECT_NEAR(*m.overshoot_pct, (max - *m.top_v) / (*m.top_v - *m.base_v) * 100, 1e-9);
    EXPECT_GT(*m.overshoot_pct, c.ring / 2);
    EXPECT_NEAR(*m.positive_duty_pct, c.high_samples / 5, 0.5);
  }
}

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
  ASSERT_TRUE(d.delay_s && d.phase_deg && a.period_s);
  EXPECT_NEAR(*d.delay_s, c.delay_s, 1e-6);
  EXPECT_NEAR(*d.phase_deg, c.phase_deg, 0.5);
  // Delay and phase say the same.
  EXPECT_NEAR(*d.phase_deg, *d.delay_s / *a.period_s * 360, 1e-9);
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
        // CH1 falls at the record's first sample, an edge cut off; CH3's fall nearest to
        // CH1's first whole one is the one 100 us after it.
        DelayCase{"ch3_100us_later_falling", shifted("ch3", "100e-6"), 2,
                  records::Edge::Falling, 100e-6, 36},
        DelayCase{"ch2_150us_earlier_falling", shifted("ch2", "-150e-6"), 1,
                  records::Edge::Falling, -150e-6, -54},
        DelayCase{"ch3_400us_later_falling", shifted("ch3", "400e-6"), 2,
                  records::Edge::Falling, 400e-6, 144},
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

TEST(ExportMeasureBetween, ADelayNeverExceedsTheReferencesPeriod) {
  // A 500 Hz triangle against the 1 kHz square: the triangle's edge nearest to the square's
  // first, or none where the nearest is more than a period of the square away; a phase only
  // where it says the same as the delay.
  const Measurements a = measure(acquire(kSquare, 0));
  ASSERT_TRUE(a.period_s);
  size_t delays = 0;
  for (const char* delay : {"0", "300e-6", "700e-6", "1.2e-3", "1.7e-3"}) {
    for (const records::Edge edge : {records::Edge::Rising, records::Edge::Falling}) {
      SCOPED_TRACE(std::string(delay) + (edge == records::Edge::Rising ? " rising" : " falling"));
      const Measurements b = measure(acquire(
          with(kSquare, {"ch3.scale=0.2", "ch3.position=0", "ch3.signal=triangle",
                         "ch3.amplitude=0.5", "ch3.frequency=500", std::string("ch3.delay=") + delay}),
          2));
      ASSERT_TRUE(b.period_s);
      const records::BetweenChannels d = records::measure_between(a, b, edge, kDt);
      if (!d.delay_s) continue;
      ++delays;
      EXPECT_LE(std::fabs(*d.delay_s), *a.period_s + 1e-9);
      if (d.phase_deg) {
        EXPECT_NEAR(*d.phase_deg, *d.delay_s / *a.period_s * 360, 1e-9);
      }
    }
  }
  EXPECT_GE(delays, 5u);
}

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
