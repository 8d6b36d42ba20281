// What the logger judges reads by: the statistics over the reads (Welford, whole reads only,
// an acquisition counted once), the --save-when conditions and their parser's messages, the
// limits file, the mask from a saved read, the bounded trend series and the trend file's
// lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/trend_csv.h"
#include "records/read_condition.h"
#include "records/read_limits.h"
#include "records/read_mask.h"
#include "records/read_statistics.h"
#include "records/trend_series.h"
#include "support/sample_record.h"

namespace {

using records::ChannelRecord;
using records::ReadCondition;
using records::ReadMeasurements;
using records::ReadStatistics;

size_t field_index(const char* name) {
  for (size_t i = 0; i < records::kMeasurementFields; ++i)
    if (std::string(records::kMeasurementTable[i].name) == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// A read of CH1 whose frequency and peak-to-peak are as given (the rest of it measured).
ReadMeasurements read_with(double freq, double vpp) {
  ReadMeasurements m;
  m.channel[0] = records::Measurements{};
  m.channel[0]->frequency_hz = freq;
  m.channel[0]->vpp_v = vpp;
  return m;
}

ChannelRecord held_read(uint64_t count, int ms) {
  ChannelRecord r = testing_records::sample_record();
  r.read_at.millisecond = ms;
  r.acquisition.hold = "held by the viewer";
  r.acquisition.count = count;
  return r;
}

TEST(ReadStatistics, WelfordGivesTheTwoPassFiguresOverAnyValues) {
  const std::vector<std::vector<double>> cases = {
      {5}, {1, 2, 3, 4}, {1e9 + 1, 1e9 + 2, 1e9 + 3}, {-2.5, 0, 2.5, 1e-6}};
  for (const auto& values : cases) {
    records::RunningStat s;
    double sum = 0;
    for (double v : values) s.add(v), sum += v;
    const double mean = sum / double(values.size());
    double ss = 0;
    for (double v : values) ss += (v - mean) * (v - mean);
    EXPECT_EQ(s.count(), values.size());
    EXPECT_DOUBLE_EQ(*s.mean(), mean);
    EXPECT_EQ(*s.min(), *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(*s.max(), *std::max_element(values.begin(), values.end()));
    if (values.size() < 2)
      EXPECT_FALSE(s.stddev());
    else
      EXPECT_NEAR(*s.stddev(), std::sqrt(ss / double(values.size() - 1)), 1e-9 * (1 + mean));
  }
  records::RunningStat none;
  EXPECT_FALSE(none.mean());
  EXPECT_FALSE(none.min());
}

TEST(ReadStatistics, OnlyWholeReadsOfANewAcquisitionCount) {
  ReadStatistics stats;
  const auto add = [&](const std::vector<ChannelRecord>& read) {
    return stats.add(read, records::measure_read(read));
  };
  const size_t freq = field_index("frequency_hz");
  EXPECT_EQ(add({held_read(5, 1)}), ReadStatistics::Taken::kCounted);
  // Held again: a new acquisition, whatever its count.
  EXPECT_EQ(add({held_read(5, 2)}), ReadStatistics::Taken::kCounted);
  ChannelRecord cut = held_read(9, 3);
  cut.points = 1200;
  EXPECT_EQ(add({cut}), ReadStatistics::Taken::kNotWhole);
  ChannelRecord damaged = held_read(9, 4);
  damaged.damage = "no block header";
  EXPECT_EQ(add({damaged}), ReadStatistics::Taken::kNotWhole);
  // A stopped instrument read twice shows one acquisition; it moves, and it counts again.
  ChannelRecord stopped = held_read(40, 5);
  stopped.acquisition.hold = "already stopped";
  EXPECT_EQ(add({stopped}), ReadStatistics::Taken::kCounted);
  stopped.read_at.millisecond = 6;
  EXPECT_EQ(add({stopped}), ReadStatistics::Taken::kSameAcquisition);
  stopped.acquisition.count = 41;
  EXPECT_EQ(add({stopped}), ReadStatistics::Taken::kCounted);
  // A saved read shown again is stamped by its own time every time.
  ChannelRecord opened = held_read(0, 7);
  opened.acquisition = {};
  EXPECT_EQ(add({opened}), ReadStatistics::Taken::kCounted);
  EXPECT_EQ(add({opened}), ReadStatistics::Taken::kSameAcquisition);
  EXPECT_EQ(stats.reads(), 5u);
  EXPECT_EQ(stats.of(0, freq).count(), 5u);
  EXPECT_EQ(stats.of(1, freq).count(), 0u);
  stats.reset();
  EXPECT_EQ(stats.reads(), 0u);
  EXPECT_EQ(stats.of(0, freq).count(), 0u);
  EXPECT_EQ(add({opened}), ReadStatistics::Taken::kCounted);
}

TEST(ReadCondition, ComparisonsJoinedByAndAndOrOverTheReadAndTheStatistics) {
  ReadStatistics stats;
  for (double f : {1000.0, 1010.0, 990.0}) {
    ChannelRecord r = held_read(1, int(f));
    stats.add({r}, read_with(f, 1.0));
  }
  const ReadMeasurements now = read_with(1500, 0.4);
  struct Case {
    const char* text;
    bool met;
    const char* which;
  };
  const Case cases[] = {
      {"CH1.freq > 1.05k", true, "CH1.freq > 1.05k (1.50kHz)"},
      {"ch1.FREQ<=1.5k", true, "ch1.FREQ<=1.5k (1.50kHz)"},
      {"CH1.freq < 1.05k", false, ""},
      {"CH2.vpp < 0.5", false, ""},   // CH2 not read: not met
      {"CH1.vpp < 500m and CH1.freq > 1k", true, "CH1.vpp < 500m (400mV) and CH1.freq > 1k (1.50kHz)"},
      {"CH1.vpp < 0.3 and CH1.freq > 1k", false, ""},
      {"CH1.vpp < 0.3 or CH1.frequency_hz != 2e3", true, "CH1.frequency_hz != 2e3 (1.50kHz)"},
      {"CH1.freq.stddev > 10", false, ""},   // 10.0 exactly
      {"CH1.freq.stddev >= 10", true, "CH1.freq.stddev >= 10 (10.0Hz)"},
      {"CH1.freq.count == 3 and (CH1.freq.max > 1.5k or CH1.freq.min < 995)", true,
       "CH1.freq.count == 3 (3) and CH1.freq.min < 995 (990Hz)"},
      {"CH1.rise > 0", false, ""},   // not measured
  };
  for (const Case& c : cases) {
    std::string why, which;
    const auto cond = ReadCondition::parse(c.text, &why);
    ASSERT_TRUE(cond) << c.text << ": " << why;
    EXPECT_EQ(cond->met(now, stats, &which), c.met) << c.text;
    EXPECT_EQ(which, c.which) << c.text;
  }
}

TEST(ReadCondition, TheParserSaysWhereAndWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "position 1: empty condition"},
      {"CH5.freq > 1", "position 1: expected a channel CH1 to CH4, found 'CH5'"},
      {"CH1 > 1", "position 4: expected '.' and a measurement after CH1"},
      {"CH1.fre > 1", "position 5: unknown measurement 'fre' (freq, period, vpp, min, max, mean, "
                      "rms, top, base, amplitude, cmean, crms, rise, fall, pwidth, nwidth, duty, "
                      "overshoot)"},
      {"CH1.freq.sigma > 1", "position 10: unknown statistic 'sigma' (count, min, max, mean, stddev)"},
      {"CH1.freq 1k", "position 10: expected one of < <= > >= == != after CH1.freq, found '1k'"},
      {"CH1.freq > ", "position 12: expected a number, found the end"},
      {"CH1.freq > 1kHz", "position 13: unknown suffix 'kHz' (p n u m k M G)"},
      {"CH1.freq > 1k CH2.vpp < 1", "position 15: expected and, or or the end, found 'CH2'"},
      {"CH1.freq > 1k and", "position 18: expected a channel CH1 to CH4, found the end"},
      {"(CH1.freq > 1k", "position 15: expected ')' or and/or, found the end"},
      {"CH1.freq = 1k", "position 10: expected one of < <= > >= == != after CH1.freq, found '='"},
  };
  for (const auto& [text, message] : cases) {
    std::string why;
    EXPECT_FALSE(ReadCondition::parse(text, &why)) << text;
    EXPECT_EQ(why, message) << text;
  }
}

TEST(ReadLimits, AReadPassesWithinEveryBoundAndFailsOutsideOrUnmeasured) {
  std::string why;
  const auto limits = records::parse_limits(
      "# bench limits\n"
      "CH1.freq  950  1.05k   # around 1 kHz\n"
      "\n"
      "CH1.vpp   -    500m\r\n",
      &why);
  ASSERT_TRUE(limits) << why;
  ASSERT_EQ(limits->size(), 2u);
  ReadStatistics stats;
  EXPECT_TRUE(records::check_limits(*limits, read_with(1000, 0.4), stats).empty());
  EXPECT_TRUE(records::check_limits(*limits, read_with(1050, 0.5), stats).empty());
  EXPECT_EQ(records::check_limits(*limits, read_with(2000, 0.4), stats),
            std::vector<std::string>{"CH1.freq 2.00kHz above 1.05kHz"});
  EXPECT_EQ(records::check_limits(*limits, read_with(900, 0.6), stats),
            (std::vector<std::string>{"CH1.freq 900Hz below 950Hz", "CH1.vpp 600mV above 500mV"}));
  ReadMeasurements unmeasured = read_with(1000, 0.4);
  unmeasured.channel[0]->frequency_hz.reset();
  EXPECT_EQ(records::check_limits(*limits, unmeasured, stats),
            std::vector<std::string>{"CH1.freq not measured"});
  const auto ch2 = records::parse_limits("CH2.vpp 1 2\n", &why);
  ASSERT_TRUE(ch2);
  EXPECT_EQ(records::check_limits(*ch2, read_with(1000, 0.4), stats),
            std::vector<std::string>{"CH2.vpp not read"});
}

TEST(ReadLimits, AFileItCannotTakeIsNamedByLineAndPosition) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "no limit in it (a line: CH1.freq LOW HIGH)"},
      {"# nothing\n", "no limit in it (a line: CH1.freq LOW HIGH)"},
      {"CH1.freq 1 2\nCH1.vp 1 2\n", "line 2: position 5: unknown measurement 'vp' (freq, period, "
                                     "vpp, min, max, mean, rms, top, base, amplitude, cmean, crms, "
                                     "rise, fall, pwidth, nwidth, duty, overshoot)"},
      {"CH1.freq 1\n", "line 1: position 11: expected a number, found the end (the high bound, or -)"},
      {"CH1.freq x 2\n", "line 1: position 10: expected a number, found 'x' (the low bound, or -)"},
      {"CH1.freq 1 2 3\n", "line 1: position 14: expected the end of the line after the high bound"},
      {"CH1.freq 2k 1k\n", "line 1: the low bound is above the high bound"},
  };
  for (const auto& [text, message] : cases) {
    std::string why;
    EXPECT_FALSE(records::parse_limits(text, &why)) << text;
    EXPECT_EQ(why, message) << text;
  }
}

TEST(ReadMask, TheSavedReadPassesItsOwnMaskAndAShiftedTraceFails) {
  const ChannelRecord saved = testing_records::sample_record();
  std::string why;
  const auto tol = records::parse_tolerance("0.1,4u", &why);
  ASSERT_TRUE(tol) << why;
  EXPECT_DOUBLE_EQ(tol->volts, 0.1);
  EXPECT_DOUBLE_EQ(tol->seconds, 4e-6);
  const auto mask = records::ReadMask::from_read({saved}, *tol, &why);
  ASSERT_TRUE(mask) << why;
  EXPECT_TRUE(mask->check({saved}).empty());
  // One level is 0.5 V / 25 * 10 (probe)... whatever it is, 10 levels up leaves a 0.1 V band.
  ChannelRecord raised = saved;
  for (int16_t& l : raised.levels) l = int16_t(l + 10);
  const auto failed = mask->check({raised});
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].rfind("CH1 outside the mask at ", 0), 0u) << failed[0];
  // A channel the mask does not have is not judged by it.
  raised.channel = 1;
  EXPECT_TRUE(mask->check({raised}).empty());
  ChannelRecord damaged = saved;
  damaged.damage = "cut";
  EXPECT_FALSE(mask->check({damaged}).empty());
  EXPECT_FALSE(records::ReadMask::from_read({damaged}, *tol, &why));
  for (const char* bad : {"0.1", "x,1", "0.1,-1", "0.1,1q"}) EXPECT_FALSE(records::parse_tolerance(bad, &why)) << bad;
}

TEST(TrendSeries, ARunOfAnyLengthKeepsItsSpanInBoundedPoints) {
  records::TrendSeries t;
  const size_t freq = field_index("frequency_hz");
  for (int i = 0; i < 10000; ++i) t.add(100.0 + i, read_with(i == 7000 ? 5000 : 1000, 1));
  const auto& s = t.of(0, freq);
  EXPECT_LE(s.size(), records::kTrendPoints);
  EXPECT_GE(s.size(), records::kTrendPoints / 2);
  EXPECT_EQ(s.front().t_s, 0);
  EXPECT_GT(s.back().t_s, 9990);
  double highest = 0;
  for (const auto& p : s) highest = std::max(highest, p.high);
  EXPECT_EQ(highest, 5000);   // the one spike survives every merge
  EXPECT_TRUE(t.of(1, freq).empty());
}

TEST(TrendCsv, EveryRowHasTheHeadersColumnsAndTextCellsAreQuoted) {
  const auto cells = [](const std::string& line) {
    size_t n = 1;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) ++n;
    }
    return n;
  };
  formats::TrendRow row;
  row.time = "2027-01-03T03:00:00.000";
  row.read = 3;
  row.acquisition.count = 57;
  row.acquisition.hold = "held by the viewer";
  row.measured = read_with(1000, 1);
  row.met = "CH1.freq > 1k (1.00kHz) and CH1.vpp < 2";
  row.failures = {"CH1 outside the mask at 1ms: 2V, the mask 0V to 1V; 3 samples", "b"};
  row.files = {"d/a.png", "d/a-CH1.csv"};
  const std::string line = formats::trend_row_line(row);
  EXPECT_EQ(cells(line), cells(formats::trend_header_line()));
  EXPECT_EQ(cells(formats::trend_header_line()), 7 + 4 * records::kMeasurementFields + 4);
  EXPECT_NE(line.find(",\"CH1 outside the mask at 1ms: 2V, the mask 0V to 1V; 3 samples; b\","),
            std::string::npos);
  EXPECT_EQ(formats::csv_cell("say \"hi\", twice"), "\"say \"\"hi\"\", twice\"");
  EXPECT_EQ(formats::trend_comment_lines({{"run", "a\nb"}}), "# run,a b\n");
}

}  // namespace
