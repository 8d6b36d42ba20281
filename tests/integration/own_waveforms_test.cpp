// The instrument's own waveforms against tdssim on a pty: REFA read and saved with its own
// scaling (the right volts), the math trace with its definition and scale, a saved read sent
// to REFB and read back equal, and what cannot be shown as a waveform (an empty memory, a
// curve cut short) said and never saved.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "sim/scenario.h"
#include "sim/signals.h"
#include "support/record_csv.h"
#include "support/recorded_commands.h"
#include "support/scratch_dir.h"

namespace {

using testing_records::files_in;
using testing_records::levels_of;
using testing_records::parse_record_csv;
using testing_records::read_text_file;
using testing_records::RecordCsv;

// The one file in `dir` whose name ends in `tail`.
RecordCsv only_file(const std::string& dir, const std::string& tail) {
  const std::vector<std::string> names = files_in(dir, tail);
  EXPECT_EQ(names.size(), 1u) << tail;
  return names.empty() ? RecordCsv{} : parse_record_csv(read_text_file(dir + "/" + names[0]));
}

double cell(const std::vector<std::string>& row, size_t i) { return std::stod(row.at(i)); }

sim::Scenario scenario_with(const std::vector<std::string>& keys) {
  sim::Scenario s;
  for (const std::string& k : keys) sim::apply_override(s, k);
  return s;
}

TEST(OwnWaveforms, ReferenceAIsReadAndSavedWithItsOwnScaling) {
  testing_pc::ScratchDir dir;
  const std::vector<std::string> keys = {"refa.from=ch2", "ch2.scale=0.5", "ch2.position=0.2"};
  reliability::SimOnPty sim(keys);
  ASSERT_FALSE(sim.pty().empty());
  const std::string saved = dir.file("saved");
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--save", saved, "--keys", "idle read:REFA idle ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("REFA read (the instrument's REFA)"), std::string::npos) << r.err;
  const RecordCsv csv = only_file(saved, "-REFA.csv");
  EXPECT_EQ(csv.fields.at("origin"), "the instrument's REFA");
  EXPECT_EQ(csv.fields.at("source"), "REFA");
  ASSERT_EQ(csv.header, (std::vector<std::string>{"index", "time_s", "level", "volts"}));
  const sim::Record want = sim::SignalGenerator(scenario_with(keys)).record(1, 1);
  ASSERT_EQ(csv.rows.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(levels_of(csv)[i], want[i]) << i;
    // 0.5 V a division, its ground 0.2 divisions up: 5 levels.
    ASSERT_NEAR(cell(csv.rows[i], 3), (want[i] - 5) * 0.02, 1e-9) << i;
  }
  EXPECT_NEAR(cell(csv.rows[0], 1), -2.5e-3, 1e-12);
  EXPECT_NEAR(cell(csv.rows[1250], 1), 0.0, 1e-12);
}

TEST(OwnWaveforms, TheMathTraceIsReadWithItsDefinitionAndScale) {
  testing_pc::ScratchDir dir;
  // Stopped, the instrument shows one acquisition: its channels read first, then its math.
  reliability::SimOnPty sim({"math.on=on", "math.define=CH1-CH2", "ch1.scale=1", "ch2.scale=1",
                             "acquire.state=stop"});
  ASSERT_FALSE(sim.pty().empty());
  const std::string saved = dir.file("saved");
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--save", saved, "--keys", "idle 0 idle read:MATH idle ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const RecordCsv csv = only_file(saved, "-MATH.csv");
  EXPECT_EQ(csv.fields.at("definition"), "CH1-CH2");
  EXPECT_EQ(csv.fields.at("origin"), "\"the instrument's math, CH1-CH2\"");
  EXPECT_EQ(csv.number("ymult"), 0.04);
  const RecordCsv ch1 = only_file(saved, "-CH1.csv"), ch2 = only_file(saved, "-CH2.csv");
  ASSERT_EQ(csv.rows.size(), 2500u);
  ASSERT_EQ(ch1.rows.size(), 2500u);
  ASSERT_EQ(ch2.rows.size(), 2500u);
  double largest = 0;
  for (size_t i = 0; i < csv.rows.size(); ++i) {
    const double v = cell(csv.rows[i], 3);
    largest = std::max(largest, std::fabs(v));
    ASSERT_NEAR(v, cell(csv.rows[i], 2) * 0.04, 1e-9);
    // CH1 less CH2, to half a level of the math's scale.
    ASSERT_NEAR(v, cell(ch1.rows[i], 3) - cell(ch2.rows[i], 3), 0.02 + 1e-9) << i;
  }
  EXPECT_GT(largest, 0.3);
}

TEST(OwnWaveforms, ASavedReadSentToReferenceBIsReadBackEqual) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({});
  ASSERT_FALSE(sim.pty().empty());
  const std::string first = dir.file("first"), second = dir.file("second");
  const reliability::Result read = reliability::run_headless(
      {"--port", sim.pty(), "--save", first, "--keys", "idle 6 idle ESC"});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  const std::vector<std::string> ch2 = files_in(first, "-CH2.csv");
  ASSERT_EQ(ch2.size(), 1u);
  const std::string file = first + "/" + ch2[0];
  const reliability::Result sent = reliability::run_headless(
      {"--port", sim.pty(), "--save", second, "--send-ref", file + ":REFB", "--keys",
       "idle read:REFB idle ESC"});
  ASSERT_FALSE(sent.timed_out);
  ASSERT_EQ(sent.exit_code, 0) << sent.err;
  EXPECT_NE(sent.err.find("sent to REFB and read back equal"), std::string::npos) << sent.err;
  const RecordCsv was = parse_record_csv(read_text_file(file));
  const RecordCsv back = only_file(second, "-REFB.csv");
  ASSERT_EQ(back.rows.size(), was.rows.size());
  EXPECT_EQ(levels_of(back), levels_of(was));
  for (size_t i = 0; i < was.rows.size(); ++i) {
    ASSERT_NEAR(cell(back.rows[i], 3), cell(was.rows[i], 3), 1e-6) << i;
    ASSERT_NEAR(cell(back.rows[i], 1), cell(was.rows[i], 1), 1e-9) << i;
  }
  // The token does the same from the script.
  const reliability::Result token = reliability::run_headless(
      {"--port", sim.pty(), "--keys", "idle send:" + file + ":REFC idle ESC"});
  ASSERT_EQ(token.exit_code, 0) << token.err;
  EXPECT_NE(token.err.find("sent to REFC and read back equal"), std::string::npos) << token.err;
}

TEST(OwnWaveforms, AnEmptyMemoryAndACurveCutShortAreSaidAndNeverSaved) {
  testing_pc::ScratchDir dir;
  {
    reliability::SimOnPty sim({});
    const std::string saved = dir.file("empty");
    const reliability::Result r = reliability::run_headless(
        {"--port", sim.pty(), "--save", saved, "--keys", "idle read:REFC idle ESC"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("REFC: empty"), std::string::npos) << r.err;
    EXPECT_TRUE(files_in(saved, "-REFC.csv").empty());
  }
  {
    // The curve stops after 100 bytes: the memory's waveform is not shown as one.
    reliability::SimOnPty sim({"refa.from=ch1", "fault.scope=curve", "fault.cut_after=100"});
    const std::string saved = dir.file("cut");
    const reliability::Result r = reliability::run_headless(
        {"--port", sim.pty(), "--save", saved, "--keys", "idle read:REFA,REFB idle ESC"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("REFA: its curve was cut short"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("REFB: not read"), std::string::npos) << r.err;
    EXPECT_TRUE(files_in(saved, "-REFA.csv").empty());
  }
}

TEST(OwnWaveforms, FreeRunSendsNothingOfItsOwnAndSaysSo) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({"refa.from=ch1"});
  ASSERT_FALSE(sim.pty().empty());
  const std::string rec = dir.file("line.rec");
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--free-run", "--record", rec, "--save", dir.file("saved"), "--keys",
       "idle read:REFA idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("not read with --free-run"), std::string::npos) << r.err;
  for (const std::string& c : testing_records::commands_sent(rec))
    EXPECT_EQ(c.find("REFA"), std::string::npos) << c;
  EXPECT_TRUE(files_in(dir.file("saved"), "-REFA.csv").empty());
  // --send-ref cannot be had with it: a usage error before anything is sent.
  const reliability::Result s = reliability::run_headless(
      {"--port", sim.pty(), "--free-run", "--send-ref", "nosuch:REFB", "--keys", "ESC"});
  EXPECT_EQ(s.exit_code, 64) << s.err;
}

}  // namespace
