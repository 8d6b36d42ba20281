// The CSV text of a record, the number texts it is built from and the names of the saved
// files: what a spreadsheet or a script reading the file back finds in it.
#include <gtest/gtest.h>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "formats/csv_text.h"
#include "formats/file_names.h"
#include "records/channel_record.h"
#include "records/number_text.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/sample_record.h"
#include "support/scratch_dir.h"

namespace {

using records::ChannelRecord;
using formats::csv_text;
using records::format_number;
using records::parse_value_text;
using testing_records::parse_record_csv;
using testing_records::RecordCsv;

// CH2 at 0.5 V/div, ground at -3 divisions, 0.5 ms/div, position 1 ms, trigger CH1 at 0.2 V.
ChannelRecord sample_record() {
  ChannelRecord r = testing_records::sample_record();
  r.channel = 1;
  r.read_at = records::Stamp{2024, 5, 17, 14, 3, 21, 457};
  r.gnd_posi = -75;
  r.position = "-3.0E0";
  r.coupling = 1;
  r.bandwidth = 1;
  r.main_posi = "1.0E-3\r";   // as the instrument's replies end
  r.trig_level = "2.0E-1\r";
  for (int i = 0; i < records::kRecordLength; ++i)
    r.levels[size_t(i)] = int16_t(std::lround(60 * std::sin(2 * M_PI * i / 250.0)));
  return r;
}

TEST(ExportCsv, CommentLinesGiveTheInstrumentTheReadAndEverySetting) {
  const std::string text = csv_text(sample_record());
  const RecordCsv csv = parse_record_csv(text);
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(int(csv.comments.size()), formats::kCsvCommentLines);
  const std::pair<const char*, const char*> expected[] = {
      // A record of an instrument that never named itself says so.
      {"instrument", "unknown"},
      {"serial_number", ""},
      {"firmware", ""},
      {"channel", "CH2"},
      {"read_at", "2024-05-17T14:03:21.457"},
      {"probe", "10"},
      {"volts_per_div", "0.5"},
      {"position_div", "-3"},
      {"ground_level", "-75"},
      {"coupling", "AC"},
      {"bandwidth_limit", "ON"},
      {"invert", "OFF"},
      {"time_per_div_s", "0.0005"},
      {"horizontal_position_s", "0.001"},
      {"sample_interval_s", "2e-06"},
      {"trigger_source", "CH1"},
      {"trigger_level_v", "0.2"},
  };
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(csv.fields.count(name)) << name;
    EXPECT_EQ(csv.fields.at(name), value) << name;
  }
  // A sine of 60 levels around the centre, 3 divisions above ground, ten periods of 0.5 ms.
  EXPECT_NEAR(*csv.number("vpp_v"), 120 * 0.02, 0.02);
  EXPECT_NEAR(*csv.number("max_v"), 135 * 0.02, 0.02);
  EXPECT_NEAR(*csv.number("min_v"), 15 * 0.02, 0.02);
  EXPECT_NEAR(*csv.number("mean_v"), 75 * 0.02, 0.02);
  EXPECT_NEAR(*csv.number("rms_v"), std::sqrt(75.0 * 75 + 60 * 60 / 2.0) * 0.02, 0.02);
  EXPECT_NEAR(*csv.number("frequency_hz"), 2000, 20);
  EXPECT_NEAR(*csv.number("period_s"), 5e-4, 5e-6);
  // The file starts with its comments and nothing comes between them and the header.
  EXPECT_EQ(text.rfind("# tdsview", 0), 0u);
  // Every measurement has its line, in the table's order, then the lines between channels,
  // the last of them right before the header row.
  size_t at = 0;
  for (const auto& f : records::kMeasurementTable) {
    at = text.find(std::string("\n# ") + f.name + ",", at);
    EXPECT_NE(at, std::string::npos) << f.name;
  }
  EXPECT_LT(at, text.find("\n# delay_reference,"));
  EXPECT_NE(text.find("# phase_falling_deg,\nindex,time_s,level,volts\n"), std::string::npos);
}

TEST(ExportCsv, RowsHoldIndexTimeFromTheTriggerLevelAndVolts) {
  const ChannelRecord r = sample_record();
  const RecordCsv csv = parse_record_csv(csv_text(r));
  ASSERT_EQ(csv.header, (std::vector<std::string>{"index", "time_s", "level", "volts"}));
  ASSERT_EQ(csv.rows.size(), size_t(records::kRecordLength));
  for (size_t i = 0; i < csv.rows.size(); ++i) {
    const auto& row = csv.rows[i];
    ASSERT_EQ(row.size(), 4u) << "row " << i;
    EXPECT_EQ(row[0], std::to_string(i));
    EXPECT_EQ(row[2], std::to_string(r.levels[i]));
    const double t = (double(i) - 1250) * (5e-4 / 250) + 1e-3;
    EXPECT_NEAR(std::stod(row[1]), t, 1e-12) << "row " << i;
    const double v = (r.levels[i] - (-75)) / 25.0 * 0.5;
    EXPECT_NEAR(std::stod(row[3]), v, 1e-9) << "row " << i;
  }
  // The trigger point lies 1 ms before the record's centre: sample 750.
  EXPECT_EQ(csv.rows[750][1], "0");
  EXPECT_EQ(csv.rows[1250][1], "0.001");
  EXPECT_EQ(csv.rows[0][1], "-0.0015");
  EXPECT_EQ(csv.rows[2499][1], "0.003498");
}

TEST(ExportCsv, TheAcquisitionIsTold) {
  ChannelRecord r = sample_record();
  EXPECT_EQ(parse_record_csv(csv_text(r)).fields.at("acquisition"), "");  // not known
  r.acquisition.mode = "average";
  r.acquisition.average_count = 64;
  r.acquisition.hold = "held by the viewer";
  r.acquisition.count = 130;
  const RecordCsv csv = parse_record_csv(csv_text(r));
  EXPECT_EQ(int(csv.comments.size()), formats::kCsvCommentLines);
  EXPECT_EQ(csv.fields.at("acquire_mode"), "average");
  EXPECT_EQ(csv.fields.at("average_count"), "64");
  EXPECT_EQ(csv.fields.at("acquisition"), "held by the viewer");
  EXPECT_EQ(csv.fields.at("acquisition_count"), "130");
  EXPECT_EQ(csv.fields.at("point_format"), "Y");
}

TEST(ExportCsv, PeakDetectRecordsArePairs) {
  // Pairs around a sine: the minimum 5 levels under it, the maximum 5 over it.
  ChannelRecord r = sample_record();
  r.acquisition.mode = "peak detect";
  r.acquisition.pairs = true;
  for (size_t k = 0; k < 1250; ++k) {
    const double mid = 60 * std::sin(2 * M_PI * double(2 * k) / 250.0);
    r.levels[2 * k] = int16_t(std::lround(mid - 5));
    r.levels[2 * k + 1] = int16_t(std::lround(mid + 5));
  }
  const RecordCsv csv = parse_record_csv(csv_text(r));
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(csv.fields.at("point_format"), "ENV");
  ASSERT_EQ(csv.header, (std::vector<std::string>{"pair", "time_s", "min_level", "max_level",
                                                   "min_v", "max_v"}));
  ASSERT_EQ(csv.rows.size(), 1250u);
  for (size_t k = 0; k < 1250; ++k) {
    const auto& row = csv.rows[k];
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], std::to_string(k));
    EXPECT_NEAR(std::stod(row[1]), (double(2 * k) - 1250) * 2e-6 + 1e-3, 1e-12);  // its start
    EXPECT_EQ(row[2], std::to_string(r.levels[2 * k]));
    EXPECT_EQ(row[3], std::to_string(r.levels[2 * k + 1]));
    EXPECT_NEAR(std::stod(row[4]), (r.levels[2 * k] + 75) / 25.0 * 0.5, 1e-9);
  }
  // Measured as pairs: the extremes from the minima and maxima, the frequency from the
  // midpoints one every two sample intervals (as 2500 samples the record would seem to
  // swing by 10 levels every sample).
  EXPECT_NEAR(*csv.number("max_v"), (65 + 75) / 25.0 * 0.5, 1e-9);
  EXPECT_NEAR(*csv.number("min_v"), (-65 + 75) / 25.0 * 0.5, 1e-9);
  EXPECT_NEAR(*csv.number("frequency_hz"), 2000, 20);
  EXPECT_NEAR(*csv.number("mean_v"), 75 / 25.0 * 0.5, 0.02);
  // A cut read: pairs whose maximum never came are empty.
  r.points = 1001;
  const RecordCsv cut = parse_record_csv(csv_text(r));
  EXPECT_EQ(cut.rows[499][3], std::to_string(r.levels[999]));
  EXPECT_EQ(cut.rows[500][2], "");
  EXPECT_EQ(cut.rows[500][5], "");
}

TEST(ExportCsv, TimeKeepsNeighbouringSamplesApartFarFromTheTrigger) {
  // 2.5 ns a division, 10 ps a sample, the trigger 2.5 ms away.
  ChannelRecord r = sample_record();
  r.time_scale = "2.5E-9";
  r.main_posi = "2.5E-3\r";
  const RecordCsv csv = parse_record_csv(csv_text(r));
  for (size_t i = 1; i < csv.rows.size(); ++i)
    ASSERT_NE(csv.rows[i][1], csv.rows[i - 1][1]) << "row " << i;
}

struct NotReadCase {
  const char* name;
  void (*spoil)(ChannelRecord&);
  std::vector<const char*> empty_fields;
  bool time_column;
  bool volts_column;
};

void PrintTo(const NotReadCase& c, std::ostream* os) { *os << c.name; }

class NotReadValues : public testing::TestWithParam<NotReadCase> {};

TEST_P(NotReadValues, LeaveTheirFieldsAndColumnsEmpty) {
  const NotReadCase& c = GetParam();
  ChannelRecord r = sample_record();
  c.spoil(r);
  const RecordCsv csv = parse_record_csv(csv_text(r));
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(int(csv.comments.size()), formats::kCsvCommentLines);
  for (const char* name : c.empty_fields) {
    ASSERT_TRUE(csv.fields.count(name)) << name;
    EXPECT_EQ(csv.fields.at(name), "") << name;
  }
  // Every other setting is still there.
  for (const char* name : {"instrument", "channel", "read_at", "ground_level"}) {
    const bool emptied = std::find_if(c.empty_fields.begin(), c.empty_fields.end(),
                                      [&](const char* e) { return std::string(e) == name; }) !=
                         c.empty_fields.end();
    if (!emptied) {
      EXPECT_NE(csv.fields.at(name), "") << name;
    }
  }
  ASSERT_EQ(csv.rows.size(), size_t(records::kRecordLength));
  for (const auto& row : {csv.rows.front(), csv.rows[1234], csv.rows.back()}) {
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[1].empty(), !c.time_column);
    EXPECT_EQ(row[3].empty(), !c.volts_column);
    EXPECT_FALSE(row[2].empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, NotReadValues,
    testing::Values(
        NotReadCase{"probe", [](ChannelRecord& r) { r.probe = 0; }, {"probe"}, true, true},
        NotReadCase{"scale",
                    [](ChannelRecord& r) { r.vscale = 0; },
                    {"volts_per_div", "min_v", "max_v", "vpp_v", "mean_v", "rms_v"},
                    true,
                    false},
        NotReadCase{"coupling", [](ChannelRecord& r) { r.coupling = 3; }, {"coupling"}, true,
                    true},
        NotReadCase{"switches",
                    [](ChannelRecord& r) {
                      r.bandwidth = 2;
                      r.invert = 2;
                    },
                    {"bandwidth_limit", "invert"},
                    true,
                    true},
        NotReadCase{"codes_out_of_range",
                    [](ChannelRecord& r) {
                      r.coupling = 9;
                      r.bandwidth = 7;
                      r.invert = 300;
                      r.trig_ch = 12;
                    },
                    {"coupling", "bandwidth_limit", "invert", "trigger_source"},
                    true,
                    true},
        NotReadCase{"trigger_source", [](ChannelRecord& r) { r.trig_ch = 7; },
                    {"trigger_source"}, true, true},
        NotReadCase{"time_base_garbage",
                    [](ChannelRecord& r) { r.time_scale = "5.0X-4"; },
                    {"time_per_div_s", "sample_interval_s", "frequency_hz", "period_s"},
                    false,
                    true},
        NotReadCase{"time_base_start_value",
                    [](ChannelRecord& r) { r.time_scale = "0.0E0"; },
                    {"time_per_div_s", "sample_interval_s", "frequency_hz", "period_s"},
                    false,
                    true},
        NotReadCase{"ground_position",
                    [](ChannelRecord& r) { r.position.clear(); },
                    {"position_div", "ground_level", "min_v", "max_v", "vpp_v", "mean_v",
                     "rms_v"},
                    true,
                    false},
        NotReadCase{"level_never_given", [](ChannelRecord& r) { r.trig_level.clear(); },
                    {"trigger_level_v"}, true, true},
        NotReadCase{"position_missing", [](ChannelRecord& r) { r.main_posi = ""; },
                    {"horizontal_position_s"}, false, true},
        NotReadCase{"level_garbage", [](ChannelRecord& r) { r.trig_level = "LEVEL\r"; },
                    {"trigger_level_v"}, true, true},
        NotReadCase{"flat_record",
                    [](ChannelRecord& r) { r.levels.assign(r.levels.size(), 40); },
                    {"frequency_hz", "period_s"},
                    true,
                    true}),
    [](const testing::TestParamInfo<NotReadCase>& i) { return std::string(i.param.name); });

// The position is the instrument's own number, not one worked back from the whole-level
// ground that the screen uses, and the volts and measurements are measured from it: 2.5
// divisions are 62.5 levels (the screen's 62 would put every volt 4 % of a division off).
TEST(ExportCsv, PositionIsSavedAsTheInstrumentSentItAndVoltsComeFromIt) {
  ChannelRecord r = sample_record();
  r.position = "2.5E0";
  r.gnd_posi = 62;
  r.levels[0] = 62;
  r.levels[1] = 63;
  const RecordCsv csv = parse_record_csv(csv_text(r));
  EXPECT_EQ(csv.fields.at("position_div"), "2.5");
  EXPECT_EQ(csv.fields.at("ground_level"), "62.5");
  EXPECT_EQ(csv.rows[0][3], "-0.01");   // half a level at 0.5 V/div
  EXPECT_EQ(csv.rows[1][3], "0.01");
  EXPECT_EQ(records::volts_at(r, 1), 0.01);
  const records::Measurements m =
      records::measure(r.levels.data(), r.levels.size(), records::record_scale(r));
  EXPECT_EQ(csv.fields.at("min_v"), records::format_number(m.min_v));
  EXPECT_NEAR(*m.min_v, (-60 - 62.5) * 0.02, 1e-12);
}

// A read that a key ended: the samples that never came have empty level and volts, the
// measurements cover those that came, and "# points" says how many; a block that did not
// frame keeps its levels but gives no volts and no measurement.
TEST(ExportCsv, RecordsThatAreNotWholeSaySo) {
  ChannelRecord cut = sample_record();
  cut.points = 1364;
  for (size_t i = cut.points; i < cut.levels.size(); ++i) cut.levels[i] = 0;
  cut.levels[100] = 90;   // a peak among the samples that came
  RecordCsv csv = parse_record_csv(csv_text(cut));
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(int(csv.comments.size()), formats::kCsvCommentLines + 1);
  EXPECT_EQ(csv.comments.back(), "# points,1364");
  ASSERT_EQ(csv.rows.size(), size_t(records::kRecordLength));
  EXPECT_EQ(csv.rows[1363][2], std::to_string(cut.levels[1363]));
  EXPECT_NE(csv.rows[1363][3], "");
  for (size_t i : {size_t(1364), size_t(2000), size_t(2499)}) {
    EXPECT_NE(csv.rows[i][1], "") << i;   // the time of a sample is known all the same
    EXPECT_EQ(csv.rows[i][2], "") << i;
    EXPECT_EQ(csv.rows[i][3], "") << i;
  }
  // The sine's minimum came (level -60); the zeros behind the cut would not change it, but
  // the mean of what came and that of the whole padded record differ.
  std::vector<int16_t> came(cut.levels.begin(), cut.levels.begin() + 1364);
  records::RecordScale scale = records::record_scale(cut);
  const records::Measurements m = records::measure(came.data(), came.size(), scale);
  for (const auto& [name, value] : {std::pair{"min_v", m.min_v}, std::pair{"max_v", m.max_v},
                                    std::pair{"mean_v", m.mean_v}, std::pair{"rms_v", m.rms_v}})
    EXPECT_EQ(csv.fields.at(name), records::format_number(value)) << name;
  EXPECT_NE(csv.fields.at("mean_v"), records::format_number(records::measure(
                                         cut.levels.data(), cut.levels.size(), scale).mean_v));

  ChannelRecord bad = sample_record();
  bad.damage = "last byte 0x41 is not the terminator";
  csv = parse_record_csv(csv_text(bad));
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(csv.comments.back(), "# damaged,last byte 0x41 is not the terminator");
  EXPECT_EQ(csv.fields.at("volts_per_div"), "0.5");
  for (const char* name : {"min_v", "max_v", "vpp_v", "mean_v", "rms_v", "frequency_hz"})
    EXPECT_EQ(csv.fields.at(name), "") << name;
  EXPECT_EQ(csv.rows[7][2], std::to_string(bad.levels[7]));
  EXPECT_EQ(csv.rows[7][3], "");
}

TEST(ExportCsv, DelayAndPhaseAreAgainstTheReadsFirstChannel) {
  // Squares of 250 samples (0.5 ms at 2 us), CH3 25 samples (50 us, 36 degrees) later.
  ChannelRecord ch1 = sample_record(), ch3 = sample_record();
  ch1.channel = 0;
  ch3.channel = 2;
  for (int i = 0; i < records::kRecordLength; ++i) {
    ch1.levels[size_t(i)] = (i + 200) % 250 < 125 ? 50 : -50;
    ch3.levels[size_t(i)] = (i + 175) % 250 < 125 ? 50 : -50;
  }
  const RecordCsv alone = parse_record_csv(csv_text(ch3));
  const RecordCsv against = parse_record_csv(csv_text(ch3, &ch1));
  const RecordCsv itself = parse_record_csv(csv_text(ch1, &ch1));
  for (const RecordCsv* c : {&alone, &against, &itself})
    EXPECT_EQ(int(c->comments.size()), formats::kCsvCommentLines);
  for (const char* f : {"delay_reference", "delay_rising_s", "phase_rising_deg",
                        "delay_falling_s", "phase_falling_deg"})
    EXPECT_EQ(alone.fields.at(f), "") << f;
  EXPECT_EQ(against.fields.at("delay_reference"), "CH1");
  EXPECT_NEAR(*against.number("delay_rising_s"), 50e-6, 1e-9);
  EXPECT_NEAR(*against.number("phase_rising_deg"), 36, 1e-6);
  EXPECT_NEAR(*against.number("delay_falling_s"), 50e-6, 1e-9);
  EXPECT_NEAR(*itself.number("delay_rising_s"), 0, 1e-12);
  // A damaged reference has no edges to measure against.
  ch1.damage = "last byte 0x00 is not the terminator";
  EXPECT_EQ(parse_record_csv(csv_text(ch3, &ch1)).fields.at("delay_rising_s"), "");
}

TEST(ExportCsv, SettingLabelsFollowTheCodes) {
  const struct {
    uint16_t coupling, bandwidth, invert, trig_ch;
    const char *c, *b, *i, *t;
  } cases[] = {
      {0, 0, 0, 0, "DC", "OFF", "OFF", "CH1"}, {1, 1, 1, 3, "AC", "ON", "ON", "CH4"},
      {2, 0, 1, 4, "GND", "OFF", "ON", "EXT"}, {0, 1, 0, 5, "DC", "ON", "OFF", "EXT5"},
      {0, 0, 0, 6, "DC", "OFF", "OFF", "LINE"},
  };
  for (const auto& c : cases) {
    ChannelRecord r = sample_record();
    r.coupling = c.coupling;
    r.bandwidth = c.bandwidth;
    r.invert = c.invert;
    r.trig_ch = c.trig_ch;
    const RecordCsv csv = parse_record_csv(csv_text(r));
    EXPECT_EQ(csv.fields.at("coupling"), c.c);
    EXPECT_EQ(csv.fields.at("bandwidth_limit"), c.b);
    EXPECT_EQ(csv.fields.at("invert"), c.i);
    EXPECT_EQ(csv.fields.at("trigger_source"), c.t);
  }
}

TEST(ExportNumberText, ValueTextsParseOnlyWhenTheyAreWholeNumbers) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"2.0E-1\r", true, 0.2},   {"5.0E-4", true, 5e-4},      {" -3.0E0", true, -3},
      {"7.5002E-3\r\n", true, 7.5002e-3}, {"1.0E1", true, 10}, {"+2.5E-3", true, 2.5e-3},
      {"0.0E0", true, 0},        {"", false, 0},              {"\r", false, 0},
      {"LEVEL", false, 0},       {"2.0E-1;", false, 0},       {"1.0E", false, 0},
      {"--1", false, 0},         {"+-1", false, 0},           {"nan", false, 0},
      {"inf", false, 0},         {"1E999", false, 0},         {"2.0 E1", false, 0},
  };
  for (const auto& c : cases) {
    const auto v = parse_value_text(c.text, 10);
    EXPECT_EQ(bool(v), c.ok) << '"' << c.text << '"';
    if (v && c.ok) {
      EXPECT_DOUBLE_EQ(*v, c.value) << '"' << c.text << '"';
    }
  }
  // The length bounds the reading: a full field with no zero byte, and a number cut short.
  const char full[4] = {'1', '2', '3', '4'};
  EXPECT_EQ(parse_value_text(full, sizeof full), 1234.0);
  EXPECT_EQ(parse_value_text("2.5E-3", 3), 2.5);
  EXPECT_FALSE(parse_value_text(nullptr, 10));
}

TEST(ExportNumberText, NumbersAreWrittenInCLocaleGeneralForm) {
  const struct {
    double v;
    int digits;
    const char* text;
  } cases[] = {
      {0.5, 6, "0.5"},          {-0.0, 6, "0"},          {2e-6, 6, "2e-06"},
      {0.0005, 6, "0.0005"},    {1234567, 6, "1.23457e+06"}, {-1.5, 6, "-1.5"},
      {100000, 6, "100000"},    {0.003498, 9, "0.003498"},   {1.0 / 3, 9, "0.333333333"},
      {NAN, 6, ""},             {INFINITY, 6, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.v, c.digits), c.text) << c.v;
  EXPECT_EQ(format_number(std::optional<double>()), "");
}

// Builds a German locale (decimal comma) into a scratch directory, when the system has
// localedef and the locale sources, and writes a record under it.
TEST(ExportCsv, DecimalPointIsADotInAnyLocale) {
  testing_pc::ScratchDir dir;
  const auto made = testing_proc::run(
      {"/bin/sh", "-c", "localedef -i de_DE -f UTF-8 '" + dir.path() + "/de_DE.UTF-8' 2>&1"});
  if (made.exit_code != 0) GTEST_SKIP() << "cannot build a de_DE locale: " << made.out;
  const char* old_locpath = std::getenv("LOCPATH");
  const std::string saved_locpath = old_locpath ? old_locpath : "";
  setenv("LOCPATH", dir.path().c_str(), 1);
  const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  char comma[8];
  std::snprintf(comma, sizeof comma, "%.1f", 1.5);
  const std::string text = csv_text(sample_record());
  const auto parsed = parse_value_text("2.5E-3", 10);
  std::setlocale(LC_ALL, "C");
  if (old_locpath)
    setenv("LOCPATH", saved_locpath.c_str(), 1);
  else
    unsetenv("LOCPATH");
  if (!switched) GTEST_SKIP() << "the de_DE locale would not load";
  ASSERT_STREQ(comma, "1,5");   // the locale is in force: printf writes a comma
  EXPECT_NE(text.find("# volts_per_div,0.5\n"), std::string::npos);
  EXPECT_NE(text.find("\n750,0,"), std::string::npos);
  EXPECT_NE(text.find("\n1251,0.001002,"), std::string::npos);
  ASSERT_TRUE(parsed);
  EXPECT_DOUBLE_EQ(*parsed, 2.5e-3);
}

TEST(ExportFileNames, OneStampNamesEveryFileOfARead) {
  const records::Stamp s{2024, 5, 7, 4, 3, 2, 9};
  EXPECT_EQ(records::stamp_text(s), "20240507-040302-009");
  EXPECT_EQ(records::stamp_iso_text(s), "2024-05-07T04:03:02.009");
  EXPECT_EQ(formats::record_file_path("out", s, 0), "out/20240507-040302-009-CH1.csv");
  EXPECT_EQ(formats::record_file_path("/a/b/", s, 3), "/a/b/20240507-040302-009-CH4.csv");
  EXPECT_EQ(formats::screen_file_path("/a/b", s), "/a/b/20240507-040302-009.png");
  EXPECT_EQ(formats::screen_file_path("/", s), "/20240507-040302-009.png");

  std::tm t{};
  t.tm_year = 2023 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 60;
  EXPECT_EQ(records::stamp_text(records::stamp_from_tm(t, 999)), "20231231-235960-999");
}

}  // namespace
