// One trigger for a read: against tdssim on a pty, the viewer holds the running instrument's
// acquisition for every read, so that the four blocks of a key-0 read come from one
// acquisition (tdssim's log names it), and starts it again afterwards; --free-run sends
// today's commands and nothing else; --single takes a fresh acquisition; an instrument that
// ignores the queries is read as before after one time-out, with one note; a peak-detect
// read is saved as 1250 (minimum, maximum) pairs that bracket the signal.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "sim/scenario.h"
#include "sim/signals.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/recorded_commands.h"
#include "support/sent_log.h"

namespace {

using testing_records::commands_sent;
using testing_records::parse_record_csv;
using testing_records::read_sent_log;
using testing_records::read_text_file;
using testing_records::RecordCsv;

// Every saved CSV file in dir, in the order of the reads and channels.
std::vector<RecordCsv> saved_csvs(const std::string& dir) {
  std::vector<RecordCsv> csvs;
  std::vector<std::string> names = testing_records::files_in(dir, ".csv");
  for (const std::string& n : names)
    if (testing_records::is_channel_csv(n)) csvs.push_back(parse_record_csv(read_text_file(dir + "/" + n)));
  return csvs;
}

TEST(OneTrigger, AFourChannelReadIsOneAcquisitionAndTheInstrumentRunsAgainAfterIt) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved");
  reliability::SimOnPty sim({"--log", log});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--save", saved, "--keys", "idle 0 idle 5 idle ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto sent = read_sent_log(log);
  ASSERT_EQ(sent.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sent[i].channel, int(i) + 1);
    EXPECT_EQ(sent[i].acquisition, sent[0].acquisition) << "CH" << i + 1;
  }
  // The next read shows a newer acquisition: the instrument ran again in between.
  EXPECT_GT(sent[4].acquisition, sent[0].acquisition);

  // Each CSV of the first read tells the same: one acquisition, held by the viewer.
  std::vector<RecordCsv> csvs = saved_csvs(saved);
  ASSERT_EQ(csvs.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(csvs[i].fields.at("acquisition"), "held by the viewer");
    EXPECT_EQ(csvs[i].fields.at("acquire_mode"), "sample");
    EXPECT_EQ(csvs[i].fields.at("point_format"), "Y");
    EXPECT_FALSE(csvs[i].fields.at("acquisition_count").empty());
    EXPECT_EQ(csvs[i].fields.at("acquisition_count"), csvs[0].fields.at("acquisition_count"));
  }
}

TEST(OneTrigger, FreeRunSendsTodaysCommandsAndTheHoldItsOwnOnTop) {
  testing_pc::ScratchDir dir;
  const std::vector<std::string> today = {"DAT:ENC RIB", "SEL?",   "HOR:MAI?", "TRIG:MAI:EDGE:SOU?",
                                          "TRIG:MAI:LEV?", "CH1?", "DAT:SOU CH1", "CURV?"};
  for (const bool free_run : {true, false}) {
    SCOPED_TRACE(free_run ? "--free-run" : "held");
    const std::string log = dir.file(free_run ? "free.log" : "held.log");
    const std::string rec = dir.file(free_run ? "free.rec" : "held.rec");
    reliability::SimOnPty sim({"--log", log, "ch2.on=off", "ch3.on=off", "ch4.on=off"});
    ASSERT_FALSE(sim.pty().empty());
    std::vector<std::string> args = {"--port", sim.port(), "--record", rec, "--keys",
                                     "idle 0 idle ESC"};
    if (free_run) args.push_back("--free-run");
    const reliability::Result r = reliability::run_headless(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> sent = commands_sent(rec);
    std::vector<std::string> system, host;
    for (const std::string& c : sent)
      (c.rfind("ACQ", 0) == 0 || c.rfind("WFMPRE", 0) == 0 || c.rfind("HEAD", 0) == 0 ||
               c == "*IDN?"
           ? host
           : system)
          .push_back(c);
    EXPECT_EQ(system, today);
    if (free_run) {
      EXPECT_TRUE(host.empty());
      EXPECT_EQ(sent, today);   // the whole traffic is the program's own
    } else {
      EXPECT_EQ(host, (std::vector<std::string>{"HEAD ON;VERB ON;:DAT INIT", "*IDN?", "ACQ?",
                                                 "ACQ:STATE STOP;NUMACQ?;*OPC?",
                                                 "ACQ:STATE RUN"}));
      // The setup, the identity query and the hold go before the read's first command, the
      // start again after its last.
      EXPECT_EQ(sent[1], "HEAD ON;VERB ON;:DAT INIT");
      EXPECT_EQ(sent[2], "*IDN?");
      EXPECT_EQ(sent[3], "ACQ?");
      EXPECT_EQ(sent.back(), "ACQ:STATE RUN");
    }
    ASSERT_EQ(read_sent_log(log).size(), 1u);
  }
}

TEST(OneTrigger, SingleTakesAFreshAcquisitionAndPutsTheStateBack) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved"), rec = dir.file("s.rec");
  // Stopped at power-on: acquisition 0 on the display until something runs it.
  reliability::SimOnPty sim({"--log", log, "acquire.state=stop", "ch2.on=off", "ch3.on=off",
                             "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--single", "--save", saved, "--record", rec, "--keys",
       "idle 5 idle 5 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto sent = read_sent_log(log);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].acquisition, 1u);   // a new one, not the frozen 0
  EXPECT_EQ(sent[1].acquisition, 2u);   // and again: each read its own
  std::vector<RecordCsv> csvs = saved_csvs(saved);
  ASSERT_EQ(csvs.size(), 2u);
  EXPECT_EQ(csvs[0].fields.at("acquisition"), "single sequence");
  EXPECT_EQ(csvs[0].fields.at("acquisition_count"), "1");
  // Stop after and the run state as they were: run/stop, and stopped (so no STATE RUN).
  std::vector<std::string> host;
  for (const std::string& c : commands_sent(rec))
    if (c.rfind("ACQ", 0) == 0) host.push_back(c);
  const std::vector<std::string> one_read = {"ACQ?", "ACQ:STOPAFTER SEQUENCE",
                                             "ACQ:STATE RUN;*OPC?", "ACQ:NUMACQ?",
                                             "ACQ:STOPAFTER RUNSTOP"};
  std::vector<std::string> two_reads = one_read;
  two_reads.insert(two_reads.end(), one_read.begin(), one_read.end());
  EXPECT_EQ(host, two_reads);
}

TEST(OneTrigger, AnInstrumentThatIgnoresTheQueriesIsReadAsBeforeAfterOneTimeOut) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), rec = dir.file("r.rec"),
                    shot = dir.file("after.png");
  reliability::SimOnPty sim({"--log", log, "acquire.answers=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--record", rec, "--keys", "idle 0 idle 0 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_sent_log(log).size(), 8u);   // both reads whole
  const std::string note = "the channels of a read may come from different triggers";
  const size_t at = r.err.find(note);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(note, at + 1), std::string::npos) << "said more than once: " << r.err;
  std::vector<std::string> host;
  for (const std::string& c : commands_sent(rec))
    if (c.rfind("ACQ", 0) == 0 || c[0] == '*') host.push_back(c);
  // The identity asked once; one acquisition query, asked again once it is late, then
  // nothing more.
  EXPECT_EQ(host, (std::vector<std::string>{"*IDN?", "ACQ?", "ACQ?"}));
}

TEST(OneTrigger, APeakDetectReadIsSavedAsPairsThatBracketTheSignal) {
  testing_pc::ScratchDir dir;
  const std::string saved = dir.file("saved");
  const std::vector<std::string> keys = {"acquire.mode=peakdetect", "trigger.jitter=0",
                                         "ch1.frequency=20000", "ch2.on=off", "ch3.on=off",
                                         "ch4.on=off"};
  std::vector<std::string> args = {"--log", dir.file("sent.log")};
  args.insert(args.end(), keys.begin(), keys.end());
  reliability::SimOnPty sim(args);
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--save", saved, "--keys", "idle 5 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<RecordCsv> csvs = saved_csvs(saved);
  ASSERT_EQ(csvs.size(), 1u);
  const RecordCsv& csv = csvs[0];
  EXPECT_EQ(csv.fields.at("acquire_mode"), "peak detect");
  EXPECT_EQ(csv.fields.at("point_format"), "ENV");
  ASSERT_EQ(csv.rows.size(), 1250u);
  ASSERT_EQ(csv.header[0], "pair");

  sim::Scenario s;
  for (const std::string& k : keys) sim::apply_override(s, k);
  const sim::SignalGenerator g(s);
  const double dt = s.time_per_div / 250, t0 = g.trigger_time(0);
  const double level_v = s.channel[0].volts_per_div / 25;
  for (size_t k = 0; k < 1250; ++k) {
    const auto& row = csv.rows[k];
    ASSERT_EQ(row.size(), 6u);
    const double t = std::stod(row[1]), lo = std::stod(row[4]), hi = std::stod(row[5]);
    ASSERT_LE(lo, hi) << "pair " << k;
    // The signal over the pair's two sample intervals lies between its minimum and maximum
    // (within a level: the rounding of the samples and of the ground level).
    for (int j = 0; j <= 8; ++j) {
      const double v = g.clean_volts(0, t0 + t + j * dt / 4);
      ASSERT_GE(v, lo - level_v * 1.01) << "pair " << k << " at " << t;
      ASSERT_LE(v, hi + level_v * 1.01) << "pair " << k << " at " << t;
    }
  }
}

}  // namespace
