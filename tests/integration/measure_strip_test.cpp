// The status strip's measurements and cursors against the simulated instrument's signals of
// known shape (pulses.scn: 1 kHz squares with 20 us edges, CH3 100 us behind CH1, a 2 kHz
// pulse train of 25 %, a sine 90 degrees behind), read off the composed view of a headless
// run and set against the saved records: its pages, its gates, the time cursors' times and
// the voltage cursors' volts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "integration/reliability_viewer.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"

namespace {

using testing_screen::Image;

constexpr int kStripTop = 480 + 3;
constexpr int kStripRow = 10;
constexpr int kColumn = 8;   // cells a value of a page takes, from cell 4 on

std::string row_of(const Image& img, int row) {
  return testing_screen::read_text(img, 0, kStripTop + kStripRow * row, 80);
}

// "-160mV", "1.00kHz", "36.0deg", "25.0%" as a number; NaN for a blank.
double number_of(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '>') ++s;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s) return NAN;
  switch (*end) {
    case 'p': return v * 1e-12;
    case 'n': return v * 1e-9;
    case 'u': return v * 1e-6;
    case 'm': return v * 1e-3;
    case 'k': return v * 1e3;
    case 'M': return v * 1e6;
    default: return v;
  }
}

// The value in page column `i` (0 to 8) of a channel row.
double column(const std::string& row, int i) { return number_of(row.substr(4 + i * kColumn, 8)); }

// The number after `label` in a row.
double after(const std::string& row, const std::string& label) {
  const size_t at = row.find(label);
  return at == std::string::npos ? NAN : number_of(row.substr(at + label.size()));
}

class MeasureStrip : public testing::Test {
 protected:
  void SetUp() override {
    const std::string scenario = std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/pulses.scn";
    std::string keys = "0 idle cursorA:1100 cursorB:1600 cursorV1:63 cursorV2:88";
    // Pages step basic, timing, between (rising), between (falling); gates whole record,
    // magnify window, cursors.
    for (const char* step : {"basic", "F6", "timing", "F6", "between", "F6", "falling",
                             "F6 F6 F7 F7", "gated", "cursorA:1300 cursorB:1450", "flat",
                             "F9 F8 . . >", "moved"}) {
      const std::string s = step;
      keys += s.find_first_of("F.c>") == 0 ? " " + s : " view:" + dir_.file(s + ".png");
    }
    keys += " ESC";
    const testing_proc::Result r =
        testing_proc::run_virtual({"--scenario", scenario, "--save", dir_.path(), "--keys", keys});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : {"basic", "timing", "between", "falling", "gated", "flat", "moved"})
      ASSERT_TRUE(testing_screen::load_png(dir_.file(std::string(name) + ".png"), &img_[name]))
          << name;
    for (const std::string& n : testing_records::sorted_names(dir_.path()))
      if (n.size() > 8 && n.substr(n.size() - 8) == "-CH1.csv")
        ch1_ = testing_records::parse_record_csv(
            testing_records::read_text_file(dir_.path() + "/" + n));
    ASSERT_EQ(ch1_.rows.size(), 2500u);
  }

  testing_pc::ScratchDir dir_;
  std::map<std::string, Image> img_;
  testing_records::RecordCsv ch1_;
};

TEST_F(MeasureStrip, PagesShowEveryMeasurementOfTheKnownShapes) {
  const Image& basic = img_["basic"];
  EXPECT_EQ(row_of(basic, 4).substr(4, 5), "Pk-Pk") << row_of(basic, 4);
  EXPECT_NE(row_of(basic, 2).find("page basic"), std::string::npos) << row_of(basic, 2);
  EXPECT_NE(row_of(basic, 3).find("gate whole record"), std::string::npos) << row_of(basic, 3);
  const std::string ch1 = row_of(basic, 5), ch2 = row_of(basic, 6);
  ASSERT_EQ(ch1.substr(0, 3), "CH1") << ch1;
  EXPECT_NEAR(column(ch1, 0), 2.0, 0.041) << ch1;     // Pk-Pk: 0 V to 2 V
  EXPECT_NEAR(column(ch1, 3), *ch1_.number("mean_v"), 0.006) << ch1;
  EXPECT_NEAR(column(ch2, 3), 0.25, 0.021) << ch2;    // a quarter of the period at 1 V

  const Image& timing = img_["timing"];
  EXPECT_EQ(row_of(timing, 4).substr(4, 4), "Freq") << row_of(timing, 4);
  const std::string t1 = row_of(timing, 5), t2 = row_of(timing, 6);
  EXPECT_NEAR(column(t1, 0), 1000, 2) << t1;
  EXPECT_NEAR(column(t1, 2), 20e-6, 1e-6) << t1;      // rise, 10 % to 90 %
  EXPECT_NEAR(column(t1, 3), 20e-6, 1e-6) << t1;      // fall
  EXPECT_NEAR(column(t1, 4), 500e-6, 2e-6) << t1;     // +width
  EXPECT_NEAR(column(t2, 1), 500e-6, 2e-6) << t2;     // period of 2 kHz
  EXPECT_NEAR(column(t2, 4), 125e-6, 2e-6) << t2;
  EXPECT_NEAR(column(t2, 6), 25, 0.5) << t2;          // +duty
  EXPECT_NEAR(column(t1, 2), *ch1_.number("rise_time_s"), 0.1e-6) << t1;

  const Image& between = img_["between"];
  EXPECT_NE(row_of(between, 4).find("against CH1"), std::string::npos) << row_of(between, 4);
  EXPECT_NE(row_of(between, 5).find("reference"), std::string::npos) << row_of(between, 5);
  const std::string b3 = row_of(between, 7), b4 = row_of(between, 8);
  EXPECT_NEAR(number_of(b3.substr(4, 10)), 100e-6, 2e-6) << b3;
  EXPECT_NEAR(number_of(b3.substr(14, 10)), 36, 1) << b3;
  EXPECT_NEAR(number_of(b4.substr(4, 10)), 250e-6, 3e-6) << b4;
  EXPECT_NEAR(number_of(b4.substr(14, 10)), 90, 1.5) << b4;
  // Falling edges: CH1 falls at the record's first sample, an edge cut off; CH3's fall
  // nearest to CH1's first whole one is 100 us after it, as the phase says.
  const std::string f3 = row_of(img_["falling"], 7);
  EXPECT_NE(row_of(img_["falling"], 2).find("falling"), std::string::npos);
  EXPECT_NEAR(number_of(f3.substr(4, 10)), 100e-6, 2e-6) << f3;
  EXPECT_NEAR(number_of(f3.substr(14, 10)), 36, 1) << f3;
}

TEST_F(MeasureStrip, TheCursorGateMeasuresWhatLiesBetweenTheCursors) {
  // A at 1100 and B at 1600 take one pulse of CH1 (rise at 1250, fall at 1500): its width,
  // and no period.
  const Image& gated = img_["gated"];
  EXPECT_NE(row_of(gated, 3).find("gate cursors 1100-1600"), std::string::npos)
      << row_of(gated, 3);
  const std::string t1 = row_of(gated, 5);
  EXPECT_NE(row_of(gated, 2).find("page timing"), std::string::npos) << row_of(gated, 2);
  EXPECT_TRUE(std::isnan(column(t1, 0))) << t1;       // no frequency
  EXPECT_TRUE(std::isnan(column(t1, 1))) << t1;       // no period
  EXPECT_NEAR(column(t1, 2), 20e-6, 1e-6) << t1;
  EXPECT_NEAR(column(t1, 4), 500e-6, 2e-6) << t1;
  EXPECT_TRUE(std::isnan(column(t1, 5))) << t1;       // no negative pulse
  // Only the top of a pulse: no edge, so no timing at all.
  const std::string flat = row_of(img_["flat"], 5);
  EXPECT_NE(row_of(img_["flat"], 3).find("gate cursors 1300-1450"), std::string::npos);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 8}) EXPECT_TRUE(std::isnan(column(flat, i))) << i << flat;
}

TEST_F(MeasureStrip, CursorsGiveTheTimesOfTheCsvAndTheVoltsOfTheirLevels) {
  const std::string c = row_of(img_["gated"], 2), v = row_of(img_["gated"], 3);
  const double ta = std::stod(ch1_.rows[1300][1]), tb = std::stod(ch1_.rows[1450][1]);
  const std::string cf = row_of(img_["flat"], 2);
  EXPECT_NEAR(after(cf, "A "), ta, 1e-9) << cf;
  EXPECT_NEAR(after(cf, "B "), tb, 1e-9) << cf;
  EXPECT_NEAR(after(c, "A "), std::stod(ch1_.rows[1100][1]), 1e-9) << c;
  EXPECT_NEAR(after(c, "dT "), 1e-3, 1e-9) << c;
  EXPECT_NEAR(after(c, "1/dT "), 1000, 0.01) << c;
  // CH1 at 1 V/div: levels 63 and 88 above the ground level of the CSV.
  const double per_level = *ch1_.number("volts_per_div") / 25;
  const double ground = *ch1_.number("ground_level");
  EXPECT_NEAR(after(v, "V1 "), (63 - ground) * per_level, 1e-9) << v;
  EXPECT_NEAR(after(v, "V2 "), (88 - ground) * per_level, 1e-9) << v;
  EXPECT_NEAR(after(v, "dV "), 25 * per_level, 1e-9) << v;
  EXPECT_NE(v.find("on CH1"), std::string::npos) << v;

  // F9: the voltage cursors read CH2; F8 selects B, which ". . >" move twelve columns of
  // ten samples on.
  const std::string m = row_of(img_["moved"], 2), mv = row_of(img_["moved"], 3);
  EXPECT_NE(mv.find("on CH2"), std::string::npos) << mv;
  EXPECT_NE(m.find(">B "), std::string::npos) << m;
  EXPECT_NEAR(after(m, "B "), std::stod(ch1_.rows[1450 + 120][1]), 1e-9) << m;
}

}  // namespace
