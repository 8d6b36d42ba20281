// tdsview --save with the built-in simulated instrument: after a read of every channel the
// directory holds one CSV file per channel and the screen, under one time stamp, and the
// records are those the instrument generated; a directory that cannot be made is reported
// on message line 0.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "state/viewer_state.h"
#include "sim/scenario.h"
#include "sim/signals.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/sim_acquisitions.h"

namespace {

using testing_records::parse_record_csv;
using testing_records::read_text_file;
using testing_records::RecordCsv;
using testing_records::sorted_names;

// On the simulated instrument, in virtual time.
testing_proc::Result run_viewer(std::vector<std::string> args) {
  args.insert(args.begin(), "--sim");
  return testing_proc::run_virtual(args);
}

const char* coupling_name(sim::Coupling c) {
  switch (c) {
    case sim::Coupling::DC: return "DC";
    case sim::Coupling::AC: return "AC";
    case sim::Coupling::GND: return "GND";
  }
  return "";
}

TEST(ExportSaveRun, EveryChannelReadIsSavedWithTheScreenUnderOneStamp) {
  testing_pc::ScratchDir scratch;
  const std::string dir = scratch.file("records/bench");
  const std::string shot = scratch.file("shot.png");
  const auto r = run_viewer({"--save", dir, "--keys", "idle 0 idle shot:" + shot + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const std::vector<std::string> names = sorted_names(dir);
  // The default formats: the channels' CSVs, the read's, the screen; and the instrument's setup.
  ASSERT_EQ(names.size(), 7u);
  const std::regex png_re(R"((\d{8}-\d{6}-\d{3})\.png)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(names[6], m, png_re)) << names[6];
  const std::string stamp = m[1].str();
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_EQ(names[size_t(ch)], stamp + "-CH" + std::to_string(ch + 1) + ".csv");
  EXPECT_EQ(names[4], stamp + "-setup.txt");
  EXPECT_EQ(names[5], stamp + ".csv");

  // The picture is the screen as it was shown after the read.
  testing_screen::Image saved, shown;
  std::string why;
  ASSERT_TRUE(testing_screen::load_png(dir + "/" + names[6], &saved, &why)) << why;
  ASSERT_TRUE(testing_screen::load_png(shot, &shown, &why)) << why;
  EXPECT_EQ(saved.width, 640);
  EXPECT_EQ(saved.height, 480);
  EXPECT_TRUE(saved.rgb == shown.rgb);

  // Key 0 reads CH1 to CH4 in turn; each block is an acquisition of the running instrument,
  // found again by its levels.
  const sim::Scenario scenario;
  const sim::SignalGenerator generator(scenario);

  for (size_t ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE("CH" + std::to_string(ch + 1));
    const RecordCsv csv = parse_record_csv(read_text_file(dir + "/" + names[ch]));
    ASSERT_TRUE(csv.well_formed);
    const sim::ChannelSetup& setup = scenario.channel[ch];
    EXPECT_EQ(csv.fields.at("instrument"), "TDS 2024");
    EXPECT_EQ(csv.fields.at("probe"), std::to_string(setup.probe));
    EXPECT_DOUBLE_EQ(*csv.number("volts_per_div"), setup.volts_per_div);
    EXPECT_EQ(csv.fields.at("coupling"), coupling_name(setup.coupling));
    EXPECT_DOUBLE_EQ(*csv.number("time_per_div_s"), scenario.time_per_div);
    EXPECT_DOUBLE_EQ(*csv.number("horizontal_position_s"), scenario.horizontal_position);
    EXPECT_EQ(csv.fields.at("trigger_source"), "CH1");
    EXPECT_DOUBLE_EQ(*csv.number("trigger_level_v"), scenario.trigger_level);

    const double volts_per_level = setup.volts_per_div / 25;
    ASSERT_EQ(csv.rows.size(), sim::kRecordLength);
    const std::optional<uint64_t> acquisition =
        testing_sim::acquisition_of(generator, ch, levels_of(csv));
    ASSERT_TRUE(acquisition) << "no acquisition of the instrument has these levels";
    const sim::Record sent = generator.record(ch, *acquisition);
    const double t0 = generator.trigger_time(*acquisition);
    const double ground = *csv.number("ground_level");
    for (size_t i = 0; i < sim::kRecordLength; ++i) {
      const auto& row = csv.rows[i];
      ASSERT_EQ(row.size(), 4u);
      ASSERT_EQ(std::stoi(row[2]), sent[i]) << "sample " << i;
      const double t = std::stod(row[1]);
      const double v = std::stod(row[3]);
      ASSERT_NEAR(v, (sent[i] - ground) * volts_per_level, 1e-9) << "sample " << i;
      // Without noise the volts follow the signal itself within one level (rounding of
      // the sample and the ground level's truncation to whole levels).
      if (setup.noise == 0) {
        ASSERT_NEAR(v, generator.clean_volts(ch, t0 + t), volts_per_level * 1.0001)
            << "sample " << i << " at " << t << " s";
      }
    }
    EXPECT_EQ(csv.rows[1250][1], "0");

    // The measurements against the signal's own figures: a record of few periods has few
    // crossings to average.
    const double periods = setup.frequency * 10 * scenario.time_per_div;
    const double share = periods < 4 ? 0.02 : 0.01;
    EXPECT_NEAR(*csv.number("frequency_hz"), setup.frequency, setup.frequency * share);
    EXPECT_NEAR(*csv.number("period_s"), 1 / setup.frequency, share / setup.frequency);
    if (setup.noise == 0) {
      const double vpp = 2 * setup.amplitude;
      const double mean = setup.coupling == sim::Coupling::DC ? setup.offset : 0.0;
      EXPECT_NEAR(*csv.number("vpp_v"), vpp, 2 * volts_per_level);
      // Part periods at the record's ends move the mean a little.
      EXPECT_NEAR(*csv.number("mean_v"), mean, 1.5 * volts_per_level + 0.02 * vpp);
    }
  }
}

TEST(ExportSaveRun, ADirectoryThatCannotBeMadeIsReportedOnMessageLineZero) {
  testing_pc::ScratchDir scratch;
  const std::string file = scratch.file("plain");
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  const std::string shot = scratch.file("shot.png");
  const auto r = run_viewer({"--save", file + "/records", "--keys",
                             "idle 5 idle shot:" + shot + " ESC"});
  // The run goes on; a script learns of the failure from stderr and the exit code.
  EXPECT_EQ(r.exit_code, 73) << r.err;
  EXPECT_EQ(r.err, "tdsview: cannot write " + file + ": Not a directory\n");
  EXPECT_EQ(sorted_names(scratch.path()), (std::vector<std::string>{"plain", "shot.png"}));

  testing_screen::Image img;
  std::string why;
  ASSERT_TRUE(testing_screen::load_png(shot, &img, &why)) << why;
  const std::string line0 = testing_screen::read_text(img, 0, 432, 80);
  const std::string expected = " Save error: " + file + ": Not a directory";
  ASSERT_LE(expected.size(), 80u);
  EXPECT_EQ(line0.substr(80 - expected.size()), expected) << line0;
  const int first_cell = int(80 - expected.size()) + 1;   // the "S" after the blank
  EXPECT_EQ(testing_screen::text_colour(img, 8 * first_cell, 432),
            testing_screen::scheme1_rgb(uint8_t(ErrColor)));
}

}  // namespace
