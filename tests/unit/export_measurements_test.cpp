// Measurements of a record: extremes, mean and RMS in volts, and the period from the rising
// crossings of the mid level, on synthetic records of known amplitude and frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "records/measurements.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace {

using records::measure;
using records::Measurements;
using records::period_in_samples;
using records::RecordScale;

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kN = 2500;

// A small deterministic noise source, -spread to +spread levels.
class Noise {
 public:
  explicit Noise(int spread) : spread_(spread) {}
  int next() {
    state_ = state_ * 1103515245u + 12345u;
    if (spread_ == 0) return 0;
    return int((state_ >> 16) % uint32_t(2 * spread_ + 1)) - spread_;
  }

 private:
  int spread_;
  uint32_t state_ = 2024;
};

int16_t clamp_level(double v) {
  return int16_t(std::lround(std::fmin(127, std::fmax(-128, v))));
}

std::vector<int16_t> sine(double offset, double amplitude, double period, double phase,
                          int noise = 0) {
  Noise n(noise);
  std::vector<int16_t> s(kN);
  for (size_t i = 0; i < kN; ++i)
    s[i] = clamp_level(offset + amplitude * std::sin(2 * kPi * double(i) / period + phase) +
                       n.next());
  return s;
}

std::vector<int16_t> square(int low, int high, double period, int noise = 0) {
  Noise n(noise);
  std::vector<int16_t> s(kN);
  for (size_t i = 0; i < kN; ++i)
    s[i] = clamp_level((std::fmod(double(i), period) < period / 2 ? high : low) + n.next());
  return s;
}

RecordScale scale(double volts_per_div, int16_t ground, double sample_interval) {
  RecordScale s;
  s.volts_per_div = volts_per_div;
  s.ground_level = ground;
  s.sample_interval_s = sample_interval;
  return s;
}

struct SineCase {
  const char* name;
  double offset, amplitude, period, phase;
  int noise;
};

void PrintTo(const SineCase& c, std::ostream* os) { *os << c.name; }

class SineRecords : public testing::TestWithParam<SineCase> {};

// 0.5 V/div with the ground at -3 divisions, 2 us a sample (0.5 ms/div).
TEST_P(SineRecords, AmplitudeRmsAndFrequencyMatchTheSignal) {
  const SineCase& c = GetParam();
  const std::vector<int16_t> s = sine(c.offset, c.amplitude, c.period, c.phase, c.noise);
  const int16_t ground = -75;
  const double vdiv = 0.5, dt = 2e-6;
  const double volts_per_level = vdiv / 25;
  const Measurements m = measure(s.data(), s.size(), scale(vdiv, ground, dt));

  const double level_tolerance = (1 + c.noise) * volts_per_level;
  ASSERT_TRUE(m.vpp_v && m.min_v && m.max_v && m.mean_v && m.rms_v);
  EXPECT_NEAR(*m.vpp_v, 2 * c.amplitude * volts_per_level, 2 * level_tolerance);
  EXPECT_NEAR(*m.max_v, (c.offset + c.amplitude - ground) * volts_per_level, level_tolerance);
  EXPECT_NEAR(*m.min_v, (c.offset - c.amplitude - ground) * volts_per_level, level_tolerance);
  EXPECT_NEAR(*m.vpp_v, *m.max_v - *m.min_v, 1e-12);
  // Over whole periods the mean is the offset and the RMS that of offset and sine together;
  // a part period left over moves the mean by at most A P / (pi N), the mean square by at
  // most twice that times the offset plus A^2 P / (4 pi N).
  const double dc = c.offset - ground;
  const double part = c.amplitude * c.period / (kPi * kN);
  const double rms = std::sqrt(dc * dc + c.amplitude * c.amplitude / 2);
  const double rms_slack = (2 * dc * part + c.amplitude * part / 4) / (2 * rms);
  EXPECT_NEAR(*m.mean_v, dc * volts_per_level, (part + 0.5 + c.noise) * volts_per_level);
  EXPECT_NEAR(*m.rms_v, rms * volts_per_level, (rms_slack + 0.5 + c.noise) * volts_per_level);

  ASSERT_TRUE(m.period_s && m.frequency_hz);
  const double period_s = c.period * dt;
  EXPECT_NEAR(*m.period_s, period_s, 0.01 * period_s);
  EXPECT_NEAR(*m.frequency_hz, 1 / period_s, 0.01 / period_s);
  EXPECT_DOUBLE_EQ(*m.frequency_hz * *m.period_s, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Export, SineRecords,
    testing::Values(SineCase{"ten_periods", 0, 80, 250, 0, 0},
                    SineCase{"offset_and_phase", 20, 50, 250, 1.3, 0},
                    SineCase{"fractional_period", -10, 60, 333.3, 0.4, 0},
                    SineCase{"two_and_a_half_periods", 0, 90, 1000, 2.0, 0},
                    SineCase{"many_short_periods", 5, 70, 12.5, 0.2, 0},
                    SineCase{"small_swing", 0, 3, 250, 0, 0},
                    SineCase{"noisy", 0, 50, 250, 0.7, 3},
                    SineCase{"noisy_slow", 10, 40, 625, 0.1, 4}),
    [](const testing::TestParamInfo<SineCase>& i) { return std::string(i.param.name); });

TEST(ExportPeriod, NoiseAroundTheMidLevelAddsNoCrossings) {
  // A slow square wave whose levels carry noise of +-4; each edge must count once.
  const std::vector<int16_t> s = square(-40, 40, 500, 4);
  const auto period = period_in_samples(s.data(), s.size());
  ASSERT_TRUE(period);
  EXPECT_NEAR(*period, 500, 1);

  // A slow sine with noise: near the mid level the noise crosses it back and forth.
  const std::vector<int16_t> n = sine(0, 30, 700, 0.3, 6);
  const auto slow = period_in_samples(n.data(), n.size());
  ASSERT_TRUE(slow);
  EXPECT_NEAR(*slow, 700, 7);
}

TEST(ExportPeriod, TheSimulatedInstrumentsNoisyChannelKeepsItsFrequency) {
  // CH4 of the default set-up: a 5 kHz sine of 20 levels peak in noise of 4 levels rms,
  // new noise in every acquisition.
  const sim::Scenario s;
  const sim::SignalGenerator g(s);
  const double dt = s.time_per_div / 250;
  for (uint64_t a = 0; a < 40; ++a) {
    const sim::Record r = g.record(3, a);
    const std::vector<int16_t> levels(r.begin(), r.end());
    const auto period = period_in_samples(levels.data(), levels.size());
    ASSERT_TRUE(period) << "acquisition " << a;
    EXPECT_NEAR(1 / (*period * dt), s.channel[3].frequency, 0.01 * s.channel[3].frequency)
        << "acquisition " << a;
  }
}

TEST(ExportPeriod, RecordsWithoutAFullPeriodHaveNone) {
  const std::vector<int16_t> flat(kN, 17);
  const std::vector<int16_t> noise_only = sine(0, 0, 250, 0, 1);   // a swing of 2 levels
  const std::vector<int16_t> one_rise = sine(0, 80, 4000, -kPi / 2);   // one rising half
  const std::vector<int16_t> one_period = sine(0, 80, 2000, -kPi / 2);  // a single rise
  for (const auto* s : {&flat, &noise_only, &one_rise, &one_period})
    EXPECT_FALSE(period_in_samples(s->data(), s->size()));
  EXPECT_FALSE(period_in_samples(flat.data(), 1));
  EXPECT_FALSE(period_in_samples(flat.data(), 0));

  const Measurements m = measure(flat.data(), flat.size(), scale(1.0, 0, 1e-6));
  EXPECT_FALSE(m.frequency_hz);
  EXPECT_FALSE(m.period_s);
  ASSERT_TRUE(m.vpp_v && m.rms_v && m.mean_v);
  EXPECT_EQ(*m.vpp_v, 0);
  EXPECT_DOUBLE_EQ(*m.mean_v, 17 / 25.0);
  EXPECT_DOUBLE_EQ(*m.rms_v, 17 / 25.0);
}

TEST(ExportMeasure, ScalesThatWereNotReadLeaveTheirMeasurementsEmpty) {
  const std::vector<int16_t> s = sine(0, 80, 250, 0);
  RecordScale no_volts = scale(1, 0, 2e-6);
  no_volts.volts_per_div.reset();
  const Measurements a = measure(s.data(), s.size(), no_volts);
  EXPECT_FALSE(a.min_v || a.max_v || a.vpp_v || a.mean_v || a.rms_v);
  EXPECT_TRUE(a.frequency_hz && a.period_s);

  RecordScale no_time = scale(1, 0, 2e-6);
  no_time.sample_interval_s.reset();
  const Measurements b = measure(s.data(), s.size(), no_time);
  EXPECT_TRUE(b.vpp_v && b.rms_v);
  EXPECT_FALSE(b.frequency_hz || b.period_s);

  const Measurements none = measure(s.data(), 0, scale(1, 0, 2e-6));
  EXPECT_FALSE(none.vpp_v || none.frequency_hz);
}

TEST(ExportMeasure, VoltsCountFromTheGroundLevel) {
  // Levels 10 and 60 in turn, ground at 10, 2 V/div: 0 V and 4 V.
  std::vector<int16_t> s(kN);
  for (size_t i = 0; i < kN; ++i) s[i] = (i / 50) % 2 ? 60 : 10;
  const Measurements m = measure(s.data(), s.size(), scale(2.0, 10, 1e-3));
  EXPECT_DOUBLE_EQ(*m.min_v, 0);
  EXPECT_DOUBLE_EQ(*m.max_v, 4);
  EXPECT_DOUBLE_EQ(*m.vpp_v, 4);
  EXPECT_DOUBLE_EQ(*m.mean_v, 2);
  EXPECT_NEAR(*m.rms_v, std::sqrt(8.0), 1e-12);
  EXPECT_NEAR(*m.period_s, 0.1, 1e-12);   // 100 samples of 1 ms
  EXPECT_NEAR(*m.frequency_hz, 10, 1e-9);
}

}  // namespace
