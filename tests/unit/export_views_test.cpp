// The computations behind the host's views: the spectrum of a record (levels, frequency axis,
// the windows' leakage), the math trace of two channels in volts and the XY pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/frequency_csv.h"
#include "records/channel_record.h"
#include "records/frequency_bins.h"
#include "records/number_text.h"
#include "records/record_volts.h"
#include "records/trace_math.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace {

using records::ChannelRecord;
using records::MathOp;
using records::Spectrum;
using records::SpectrumMaker;
using records::SpectrumWindow;

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kN = 2500;

// A record as a read leaves it, from levels and the scale in volts per division.
ChannelRecord record_of(unsigned ch, std::vector<int16_t> levels, double volts_per_div,
                        int16_t ground = 0, const char* time_scale = "5.0E-4") {
  ChannelRecord r;
  r.channel = ch;
  r.probe = 10;
  r.vscale = uint32_t(std::lround(volts_per_div * 100000));
  r.gnd_posi = ground;
  r.position = std::to_string(ground / 25.0);
  r.coupling = 0;
  r.time_scale = time_scale;
  r.main_posi = "0.0E0";
  r.levels = std::move(levels);
  return r;
}

// CH1 of the simulated instrument: a sine of `freq` Hz and 0.8 V peak at 0.2 V/div.
ChannelRecord simulated_sine(double freq) {
  sim::Scenario s;
  s.channel[0].signal = sim::SignalKind::Sine;
  s.channel[0].frequency = freq;
  s.channel[0].amplitude = 0.8;
  s.channel[0].volts_per_div = 0.2;
  s.channel[0].position = 0;
  s.time_per_div = 5.0e-4;
  const sim::Record rec = sim::SignalGenerator(s).record(0, 0);
  return record_of(0, std::vector<int16_t>(rec.begin(), rec.end()), 0.2);
}

Spectrum spectrum_of(const std::vector<double>& v, double dt, SpectrumWindow w) {
  SpectrumMaker maker(v.size());
  Spectrum s;
  maker.make(v.data(), dt, w, s);
  return s;
}

std::vector<double> pure_sine(double amplitude, double cycles, double dc = 0) {
  std::vector<double> v(kN);
  for (size_t i = 0; i < kN; ++i)
    v[i] = dc + amplitude * std::sin(2 * kPi * cycles * double(i) / double(kN) + 0.3);
  return v;
}

TEST(Spectrum, SimulatedSinePeakWithinOneBinAndLevelWithinHalfDbWithFlatTop) {
  const double expected_dbv = 20 * std::log10(0.8 / std::sqrt(2.0));
  for (double freq : {1000.0, 1130.0, 3370.0, 21700.0}) {
    SCOPED_TRACE(freq);
    const records::RecordVolts v = records::record_volts(simulated_sine(freq));
    ASSERT_TRUE(v.why_not.empty());
    const Spectrum s = spectrum_of(v.volts, 5.0e-4 / 250, SpectrumWindow::FlatTop);
    const auto peak = records::find_peak(s, 1, s.bins() - 1);
    ASSERT_TRUE(peak);
    EXPECT_LE(std::fabs(peak->frequency_hz - freq), s.bin_hz);
    EXPECT_NEAR(peak->dbv, expected_dbv, 0.5);
  }
}

TEST(Spectrum, FrequencyAxisRunsFromZeroToHalfTheSampleRate) {
  const double dt = 2.0e-6;   // 0.5 ms/div
  const Spectrum s = spectrum_of(pure_sine(1, 10), dt, SpectrumWindow::Rectangular);
  EXPECT_EQ(s.bins(), kN / 2 + 1);
  EXPECT_DOUBLE_EQ(s.frequency(0), 0.0);
  EXPECT_DOUBLE_EQ(s.bin_hz, 1 / (kN * dt));   // 200 Hz
  EXPECT_DOUBLE_EQ(s.max_frequency(), 0.5 / dt);
}

TEST(Spectrum, LevelsAreRmsVoltsAndDbvOfOneVolt) {
  // 1.5 V of DC and a sine of sqrt(2) V peak on bin 40: 1 V RMS is 0 dBV.
  const Spectrum s = spectrum_of(pure_sine(std::sqrt(2.0), 40, 1.5), 1e-6,
                                 SpectrumWindow::Rectangular);
  EXPECT_NEAR(s.vrms[0], 1.5, 1e-5);
  EXPECT_NEAR(s.vrms[40], 1.0, 1e-5);
  EXPECT_NEAR(records::dbv(s.vrms[40]), 0.0, 1e-4);
  EXPECT_LT(s.vrms[41], 1e-4);
  EXPECT_EQ(records::dbv(0), records::kMinDbv);
  const auto peak = records::find_peak(s, 1, 10000);
  ASSERT_TRUE(peak);
  EXPECT_EQ(peak->bin, 40u);
  EXPECT_FALSE(records::find_peak(s, 2000, 3000));
}

TEST(Spectrum, SimulatedSquareWithItsOffsetPeaksAtItsFundamental) {
  // The simulated instrument's CH2: a 2.5 kHz square from 0 V to 1 V. Its fundamental is
  // 4 / pi of its half swing, 0.45 V RMS; the 0.5 V offset is the 0 Hz bin.
  const sim::Scenario sc;
  const sim::Record rec = sim::SignalGenerator(sc).record(1, 0);
  ChannelRecord r = record_of(1, std::vector<int16_t>(rec.begin(), rec.end()), 0.5, 5);
  r.position = "0.2";
  const records::RecordVolts v = records::record_volts(r);
  ASSERT_TRUE(v.why_not.empty());
  for (SpectrumWindow w : {SpectrumWindow::FlatTop, SpectrumWindow::Hann,
                           SpectrumWindow::Rectangular}) {
    SCOPED_TRACE(records::window_name(w));
    const Spectrum s = spectrum_of(v.volts, sc.time_per_div / 250, w);
    const auto peak = records::find_peak(s, 1, s.bins() - 1);
    ASSERT_TRUE(peak);
    EXPECT_LE(std::fabs(peak->frequency_hz - 2500), s.bin_hz);
    if (w == SpectrumWindow::FlatTop) {
      EXPECT_NEAR(peak->dbv, records::dbv(2 / kPi / std::sqrt(2.0)), 0.2);
    }
    EXPECT_NEAR(s.vrms[0], 0.5, 0.01);
  }
}

double mean_of(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / double(v.size());
}

TEST(Spectrum, AnOffsetIsTheZeroHertzBinAndNeverThePeak) {
  const struct {
    const char* name;
    double dc, amplitude, cycles;   // cycles in the record: the sine's bin
  } cases[] = {
      {"sine_from_1_to_5_V", 3, 2, 5},            // 1 kHz at 200 Hz a bin
      {"sine_below_ground", -2.5, 0.3, 12.5},    // between two bins
      {"small_sine_on_a_large_offset", 4, 0.05, 40.3},
      {"sine_without_offset", 0, 1, 8},
  };
  for (const auto& c : cases) {
    const std::vector<double> v = pure_sine(c.amplitude, c.cycles, c.dc);
    for (SpectrumWindow w : {SpectrumWindow::FlatTop, SpectrumWindow::Hann,
                             SpectrumWindow::Rectangular}) {
      SCOPED_TRACE(std::string(c.name) + ", " + records::window_name(w));
      const Spectrum s = spectrum_of(v, 1e-6, w);
      EXPECT_NEAR(s.vrms[0], std::fabs(mean_of(v)), 1e-6);
      const auto peak = records::find_peak(s, 1, s.bins() - 1);
      ASSERT_TRUE(peak);
      EXPECT_LE(std::fabs(double(peak->bin) - c.cycles), 0.5);
      if (w == SpectrumWindow::FlatTop) {
        EXPECT_NEAR(peak->vrms, c.amplitude / std::sqrt(2.0), 0.01 * c.amplitude);
      }
      const std::string csv = formats::spectrum_csv_text(s, "CH1");
      EXPECT_NE(csv.find("# peak_frequency_hz," + records::format_number(peak->frequency_hz) + "\n"),
                std::string::npos);
    }
  }
}

TEST(Spectrum, ARecordOfDcAloneHasItsLevelAtZeroHertzAndNoPeak) {
  for (const double dc : {2.7, -0.35, 0.0}) {
    for (SpectrumWindow w : {SpectrumWindow::FlatTop, SpectrumWindow::Hann,
                             SpectrumWindow::Rectangular}) {
      SCOPED_TRACE(std::to_string(dc) + " V, " + records::window_name(w));
      const Spectrum s = spectrum_of(std::vector<double>(kN, dc), 1e-6, w);
      EXPECT_NEAR(s.vrms[0], std::fabs(dc), 1e-9);
      EXPECT_FALSE(records::find_peak(s, 0, s.bins() - 1));
      EXPECT_EQ(formats::spectrum_csv_text(s, "CH1").find("peak"), std::string::npos);
    }
  }
}

// A sine midway between two bins: how far below its level the peak reads (scallop loss), and
// the strongest bin further than 6 bins from it, outside every window's main lobe (leakage),
// in dB below the peak.
struct Leak {
  double scallop_db, leakage_db;
};

Leak leak_of(SpectrumWindow w) {
  const Spectrum s = spectrum_of(pure_sine(1, 200.5), 1e-6, w);
  const auto peak = records::find_peak(s, 1, s.bins() - 1);
  double far = 0;
  for (size_t k = 1; k < s.bins(); ++k)
    if (std::fabs(double(k) - 200.5) > 6) far = std::max(far, s.vrms[k]);
  return Leak{20 * std::log10(1 / std::sqrt(2.0)) - peak->dbv, peak->dbv - records::dbv(far)};
}

TEST(Spectrum, WindowsLeakInTheExpectedOrder) {
  const Leak rect = leak_of(SpectrumWindow::Rectangular);
  const Leak hann = leak_of(SpectrumWindow::Hann);
  const Leak flat = leak_of(SpectrumWindow::FlatTop);
  EXPECT_NEAR(rect.scallop_db, 3.92, 0.05);
  EXPECT_NEAR(hann.scallop_db, 1.42, 0.05);
  EXPECT_LT(std::fabs(flat.scallop_db), 0.05);
  EXPECT_GT(hann.leakage_db, rect.leakage_db + 20);
  EXPECT_GT(flat.leakage_db, hann.leakage_db + 20);
  EXPECT_GT(flat.leakage_db, 85);
}

TEST(Spectrum, CsvHasFrequencyAndMagnitudeColumns) {
  const Spectrum s = spectrum_of(pure_sine(1, 5), 2e-6, SpectrumWindow::Hann);
  const std::string csv = formats::spectrum_csv_text(s, "CH1");
  EXPECT_NE(csv.find("# source,CH1\n# window,Hann\n# bin_hz,200\n"), std::string::npos);
  EXPECT_NE(csv.find("# peak_frequency_hz,1000\n"), std::string::npos);
  const size_t header = csv.find("\nfrequency_hz,vrms_v,dbv\n0,");
  ASSERT_NE(header, std::string::npos);
  size_t rows = 0;
  for (size_t i = header + 1; i < csv.size(); ++i) rows += csv[i] == '\n';
  EXPECT_EQ(rows, 1 + s.bins());
  EXPECT_NE(csv.find("\n250000,"), std::string::npos);   // the last bin: half the rate
}

// Two channels of known volts on different scales: CH1 a sine at 1 V/div with its ground
// one division up, CH2 a ramp at 0.2 V/div.
struct TwoChannels {
  ChannelRecord a, b;
  std::vector<double> va, vb;
};

TwoChannels two_channels() {
  TwoChannels t;
  std::vector<int16_t> la(kN), lb(kN);
  for (size_t i = 0; i < kN; ++i) {
    la[i] = int16_t(25 + std::lround(60 * std::sin(2 * kPi * double(i) / 500)));
    lb[i] = int16_t(int(i % 200) - 100);
    t.va.push_back((la[i] - 25) * 1.0 / 25);
    t.vb.push_back(lb[i] * 0.2 / 25);
  }
  t.a = record_of(0, la, 1.0, 25);
  t.b = record_of(1, lb, 0.2);
  return t;
}

TEST(MathTrace, EqualsTheComputedVoltsWhateverTheScales) {
  const TwoChannels t = two_channels();
  struct Case {
    MathOp op;
    const char* name;
    const char* unit;
    double per_div;
    double (*f)(double, double);
  } cases[] = {
      {MathOp::Sum, "CH1+CH2", "V", 1.0, [](double a, double b) { return a + b; }},
      {MathOp::Difference, "CH1-CH2", "V", 1.0, [](double a, double b) { return a - b; }},
      {MathOp::Product, "CH1*CH2", "VV", 0.2, [](double a, double b) { return a * b; }},
      {MathOp::Negate, "-CH1", "V", 1.0, [](double a, double) { return -a; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const records::MathTrace m = records::math_trace(c.op, t.a, t.b);
    ASSERT_TRUE(m.why_not.empty());
    EXPECT_EQ(m.name, c.name);
    EXPECT_STREQ(m.unit, c.unit);
    EXPECT_DOUBLE_EQ(m.units_per_div, c.per_div);
    EXPECT_TRUE(m.whole);
    ASSERT_EQ(m.values.size(), kN);
    for (size_t i = 0; i < kN; i += 7) EXPECT_NEAR(m.values[i], c.f(t.va[i], t.vb[i]), 1e-12);
  }
}

TEST(MathTrace, CoversOnlyWhatCameAndNothingOfAnUnknownScale) {
  TwoChannels t = two_channels();
  t.b.points = 1000;   // a read that a key ended
  const records::MathTrace cut = records::math_trace(MathOp::Sum, t.a, t.b);
  EXPECT_EQ(cut.values.size(), 1000u);
  EXPECT_FALSE(cut.whole);
  // -A does not need B.
  EXPECT_EQ(records::math_trace(MathOp::Negate, t.a, t.b).values.size(), kN);

  t.b.vscale = 0;
  const records::MathTrace unread = records::math_trace(MathOp::Difference, t.a, t.b);
  EXPECT_TRUE(unread.values.empty());
  EXPECT_EQ(unread.why_not, "CH2 scale not read");
  t.a.damage = "block header";
  EXPECT_EQ(records::math_trace(MathOp::Negate, t.a, t.b).why_not, "CH1 damaged");
}

TEST(XyTrace, TwoSinesNinetyDegreesApartLieOnACircleInDivisions) {
  std::vector<int16_t> x(kN), y(kN);
  for (size_t i = 0; i < kN; ++i) {
    const double p = 2 * kPi * double(i) / 625;
    x[i] = int16_t(std::lround(-25 + 75 * std::cos(p)));   // 3 div about a ground 1 div down
    y[i] = int16_t(std::lround(75 * std::sin(p)));
  }
  const records::XyTrace xy =
      records::xy_trace(record_of(0, x, 0.5, -25), record_of(1, y, 2.0));
  ASSERT_TRUE(xy.why_not.empty());
  EXPECT_EQ(xy.x_per_div, 0.5);
  EXPECT_EQ(xy.y_per_div, 2.0);
  ASSERT_EQ(xy.points.size(), kN);
  for (const records::XyPoint& p : xy.points)
    EXPECT_NEAR(std::hypot(p.x_div, p.y_div), 3.0, 0.06);
}

TEST(RecordVolts, EveryComputationTakesTheVoltsOfTheCsv) {
  // Ground 2.5 divisions up: 62.5 levels, where the screen's marker stands on level 62. A
  // sine about the ground has no DC; its samples' volts are the CSV's, in every view.
  std::vector<int16_t> la(kN), lb(kN);
  for (size_t i = 0; i < kN; ++i) {
    la[i] = int16_t(std::lround(62.5 + 30 * std::sin(2 * kPi * 5 * double(i) / double(kN))));
    lb[i] = int16_t(std::lround(62.5 + 20 * std::cos(2 * kPi * 5 * double(i) / double(kN))));
  }
  ChannelRecord a = record_of(0, la, 1.0, 62), b = record_of(1, lb, 0.5, 62);
  a.position = b.position = "2.5";
  std::vector<double> csv_a, csv_b;
  for (size_t i = 0; i < kN; ++i) {
    csv_a.push_back(*records::volts_at(a, i));
    csv_b.push_back(*records::volts_at(b, i));
  }
  EXPECT_NEAR(mean_of(csv_a), 0, 1e-3);

  const records::RecordVolts va = records::record_volts(a);
  ASSERT_EQ(va.volts.size(), kN);
  for (size_t i = 0; i < kN; ++i) ASSERT_EQ(va.volts[i], csv_a[i]) << i;

  const Spectrum s = spectrum_of(va.volts, 2e-6, SpectrumWindow::FlatTop);
  EXPECT_NEAR(s.vrms[0], std::fabs(mean_of(csv_a)), 1e-9);

  const struct {
    MathOp op;
    double (*f)(double, double);
  } ops[] = {{MathOp::Sum, [](double x, double y) { return x + y; }},
             {MathOp::Difference, [](double x, double y) { return x - y; }},
             {MathOp::Product, [](double x, double y) { return x * y; }},
             {MathOp::Negate, [](double x, double) { return -x; }}};
  for (const auto& o : ops) {
    const records::MathTrace m = records::math_trace(o.op, a, b);
    ASSERT_EQ(m.values.size(), kN);
    for (size_t i = 0; i < kN; ++i) ASSERT_DOUBLE_EQ(m.values[i], o.f(csv_a[i], csv_b[i])) << i;
  }

  const records::XyTrace xy = records::xy_trace(a, b);
  ASSERT_EQ(xy.points.size(), kN);
  for (size_t i = 0; i < kN; ++i) {
    ASSERT_DOUBLE_EQ(xy.points[i].x_div, csv_a[i] / 1.0);
    ASSERT_DOUBLE_EQ(xy.points[i].y_div, csv_b[i] / 0.5);
  }
}

}  // namespace
