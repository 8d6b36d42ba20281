// The simulated instrument's acquisitions: running at the time base's rate, stop freezing the
// last one, single sequence, the three modes with their point formats, and the ACQuire and
// WFMPre commands in their forms and in compound lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/acquisition.h"
#include "sim/instrument.h"
#include "sim/signals.h"
#include "support/sim_pc_end.h"

namespace {

using sim::AcquireMode;
using sim::AcquisitionSystem;
using sim::Scenario;
using testing_sim::kMs;
using testing_sim::PcEnd;

constexpr uint64_t kS = 1000 * kMs;

TEST(SimAcquisitionSystem, RunsAtTheTimeBasesRateAndStopFreezesTheLast) {
  Scenario s;
  s.time_per_div = 5e-3;  // 50 ms a record, 60 ms an acquisition
  const uint64_t period = AcquisitionSystem::period_ns(s.time_per_div);
  EXPECT_EQ(period, 60 * kMs);
  EXPECT_GT(AcquisitionSystem::period_ns(1.0), 10 * kS);  // a slow time base acquires slowly
  AcquisitionSystem a(s);
  EXPECT_EQ(a.shown(0).last, 0u);  // acquisition 0 is on the display at power-on
  EXPECT_EQ(a.numacq(10 * period + 1), 10u);
  EXPECT_EQ(a.shown(10 * period + 1).last, 10u);
  a.set_running(false, 10 * period + 5);
  EXPECT_FALSE(a.running(100 * period));
  EXPECT_EQ(a.shown(100 * period).last, 10u);
  EXPECT_EQ(a.numacq(100 * period), 10u);
  // A new run counts from 0 again; acquisitions keep their numbers.
  a.set_running(true, 100 * period);
  EXPECT_EQ(a.numacq(100 * period + 1), 0u);
  EXPECT_EQ(a.shown(100 * period + 1).last, 10u);
  EXPECT_EQ(a.numacq(103 * period), 3u);
  EXPECT_EQ(a.shown(103 * period).last, 13u);
}

TEST(SimAcquisitionSystem, SingleSequenceStopsByItself) {
  struct Case {
    AcquireMode mode;
    uint64_t length;
  } cases[] = {{AcquireMode::Sample, 1}, {AcquireMode::PeakDetect, 1}, {AcquireMode::Average, 16}};
  for (const Case& c : cases) {
    Scenario s;
    s.acquire.mode = c.mode;
    s.acquire.running = false;
    AcquisitionSystem a(s);
    const uint64_t period = AcquisitionSystem::period_ns(s.time_per_div);
    a.set_stop_after_sequence(true, 0);
    EXPECT_EQ(a.sequence_done_ns(0), 0u);  // nothing under way while stopped
    a.set_running(true, 1000);
    EXPECT_EQ(a.sequence_done_ns(1000), 1000 + c.length * period);
    EXPECT_TRUE(a.running(1000 + c.length * period - 1));
    EXPECT_FALSE(a.running(1000 + c.length * period));
    EXPECT_EQ(a.numacq(50 * c.length * period), c.length);
    EXPECT_EQ(a.shown(50 * c.length * period).last, c.length);
    EXPECT_EQ(a.shown(50 * c.length * period).first, c.mode == AcquireMode::Average ? 1u : c.length);
  }
}

TEST(SimAcquisitionSystem, AverageTakesTheLastNumavgAndScanModeCountsNothing) {
  Scenario s;
  s.acquire.mode = AcquireMode::Average;
  s.acquire.numavg = 4;
  AcquisitionSystem a(s);
  const uint64_t period = AcquisitionSystem::period_ns(s.time_per_div);
  a.shown(0);
  EXPECT_EQ(a.shown(2 * period).first, 1u);
  EXPECT_EQ(a.shown(2 * period).last, 2u);
  EXPECT_EQ(a.shown(9 * period).first, 6u);
  EXPECT_EQ(a.shown(9 * period).last, 9u);
  s.time_per_div = 0.1;
  AcquisitionSystem scan(s);
  EXPECT_EQ(scan.numacq(0), 0u);
  EXPECT_EQ(scan.numacq(100 * kS), 0u);
}

// A scenario with one noisy channel, so that every acquisition differs.
Scenario noisy_ch1() {
  Scenario s;
  s.channel[0].noise = 0.05;
  for (size_t ch = 1; ch < 4; ++ch) s.channel[ch].on = false;
  return s;
}

// Scan mode, 200 ms a division (a sweep of the record takes 2 s): about one division ahead
// of the point being written is invalid; a run starts on a cleared record, so its first sweep
// leaves everything from the cursor on invalid; stopped, the cursor stands. With a NORMAL
// trigger the same time base is no scan.
TEST(SimAcquisitionSystem, AScanBlanksTheDivisionAheadOfItsCursor) {
  Scenario s;
  s.time_per_div = 0.2;
  AcquisitionSystem a(s);
  using P = AcquisitionSystem::Points;
  const auto ranges = [&a](uint64_t t) {
    std::vector<std::pair<size_t, size_t>> r;
    for (const P& p : a.scan_invalid(t)) r.push_back({p.first, p.points});
    return r;
  };
  using R = std::vector<std::pair<size_t, size_t>>;
  EXPECT_TRUE(a.scan());
  EXPECT_EQ(ranges(0), (R{{0, 250}}));                    // power-on: a whole sweep shown
  EXPECT_EQ(ranges(kS / 2), (R{{625, 250}}));
  a.set_running(true, 1 * kS);                             // a new run: a cleared record
  EXPECT_EQ(ranges(1 * kS + kS / 2), (R{{625, 1875}}));
  EXPECT_EQ(ranges(3 * kS + kS / 2), (R{{625, 250}}));     // the second sweep
  EXPECT_EQ(ranges(4 * kS + 9 * kS / 10), (R{{0, 125}, {2375, 125}}));   // across the end
  a.set_running(false, 6 * kS);
  EXPECT_EQ(ranges(6 * kS), (R{{1250, 250}}));
  EXPECT_EQ(ranges(60 * kS), (R{{1250, 250}}));
  EXPECT_EQ(a.numacq(60 * kS), 0u);

  s.acquire.normal_trigger = true;
  AcquisitionSystem normal(s);
  EXPECT_FALSE(normal.scan());
  EXPECT_TRUE(normal.scan_invalid(kS).empty());
}

// The block of a scan: the invalid points are told with it, and hold the centre line.
TEST(SimInstrumentAcquisition, AScansBlockHoldsNothingInItsBlankedDivision) {
  Scenario s = noisy_ch1();
  s.time_per_div = 0.1;
  PcEnd pc(s);
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  pc.send("DAT:SOU CH1\r");
  pc.collect(300 * kMs);
  EXPECT_EQ(pc.reply_to("ACQ:STATE STOP;*OPC?\r"), "1\r");
  ASSERT_EQ(pc.reply_to("CURV?\r", 2 * kS).size(), 2514u);
  ASSERT_EQ(told.size(), 1u);
  ASSERT_EQ(told[0].invalid.size(), 1u);
  const sim::AcquisitionSystem::Points p = told[0].invalid[0];
  EXPECT_EQ(p.points, 250u);
  for (size_t i = p.first; i < p.first + p.points; ++i) ASSERT_EQ(told[0].samples[i], 0) << i;
  int nonzero = 0;
  for (size_t i = 0; i < sim::kRecordLength; ++i)
    if (i < p.first || i >= p.first + p.points) nonzero += told[0].samples[i] != 0;
  EXPECT_GT(nonzero, 1000);
}

TEST(SimInstrumentAcquisition, CommandsInTheirFormsAndCompoundLines) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"ACQ?", ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16"},
      {"acquire?", ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16"},
      {":Acq:State?", ":ACQUIRE:STATE 1"},
      {"ACQ:STATE STOP;*OPC?", "1"},
      {"ACQUIRE:STATE?", ":ACQUIRE:STATE 0"},
      {"acq:state on;state?", ":ACQUIRE:STATE 1"},
      {"ACQ:STATE 0;:ACQ:STATE?", ":ACQUIRE:STATE 0"},
      {"ACQuire:STATE RUN;STATE?", ":ACQUIRE:STATE 1"},
      {"SEL?;:ACQ:STATE?", ":SELECT:CH1 1;CH2 0;CH3 0;CH4 0;MATH 0;REFA 0;REFB 0;REFC 0;REFD 0;"
                           ":ACQUIRE:STATE 1"},
      {"ACQ:MODE PEAK;:WFMPRE:PT_FMT?", ":WFMPRE:PT_FMT ENV"},
      {"acquire:mode peakdetect;mode?", ":ACQUIRE:MODE PEAKDETECT"},
      {"WFMPre:CH1:PT_Fmt?", ":WFMPRE:CH1:PT_FMT ENV"},
      {"ACQ:MODE AVE;NUMAVG 64;:ACQ?", ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE AVERAGE;NUMAVG 64"},
      {"ACQ:NUMAV 5;NUMAV?", ":ACQUIRE:NUMAVG 64"},  // not a count the instrument takes
      {"ACQ:MODE SAM;:WFMP:PT_F?", ":WFMPRE:PT_FMT Y"},
      {"ACQ:STOPA SEQ;STOPAFTER?", ":ACQUIRE:STOPAFTER SEQUENCE"},
      {"ACQ:STATE?", ":ACQUIRE:STATE 0"},  // the sequence it started is over
      {"ACQUIRE:STOPAFTER RUNSTOP;:ACQUIRE:STOPAFTER?", ":ACQUIRE:STOPAFTER RUNSTOP"},
      {"*OPC?", "1"},
  };
  PcEnd pc(noisy_ch1());
  for (const Case& c : cases)
    EXPECT_EQ(pc.reply_to(std::string(c.command) + "\r"), std::string(c.reply) + "\r") << c.command;
  const std::string preamble = pc.reply_to("WFMPRE?\r");
  EXPECT_EQ(preamble.rfind(":WFMPRE:BYT_NR 1;BIT_NR 8;ENCDG BIN;BN_FMT RI;BYT_OR MSB;NR_PT 2500;", 0),
            0u)
      << preamble;
  EXPECT_NE(preamble.find(";PT_FMT Y;XINCR 2.0E-6;PT_OFF 0;"), std::string::npos) << preamble;
}

TEST(SimInstrumentAcquisition, CountsAcquisitionsAndStopFreezesTheBlock) {
  Scenario s = noisy_ch1();
  s.time_per_div = 2.5e-3;  // 35 ms an acquisition
  PcEnd pc(s);
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  const uint64_t start = pc.now;
  pc.send("DAT:SOU CH1\r");
  pc.collect(1 * kS);
  pc.send("ACQ:NUMACQ?\r");
  const double elapsed_ms = double(pc.now - start) / kMs;
  const std::string count = PcEnd::text(pc.collect(300 * kMs));
  ASSERT_EQ(count.rfind(":ACQUIRE:NUMACQ ", 0), 0u) << count;
  EXPECT_NEAR(std::stol(count.substr(16)), elapsed_ms / 35, 1.01);

  EXPECT_EQ(pc.reply_to("ACQ:STATE STOP;*OPC?\r"), "1\r");
  const std::string first = pc.reply_to("CURV?\r", 2 * kS);
  const std::string second = pc.reply_to("CURV?\r", 2 * kS);
  ASSERT_EQ(first.size(), 2514u);
  EXPECT_EQ(first, second);  // the same acquisition, noise and all
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].acquisition, told[1].acquisition);
  EXPECT_EQ(pc.reply_to("ACQ:NUMACQ?\r"), count.substr(0, 16) + std::to_string(told[0].acquisition) + "\r");

  pc.send("ACQ:STATE RUN\r");
  pc.collect(100 * kMs);
  const std::string third = pc.reply_to("CURV?\r", 2 * kS);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_GT(told[2].acquisition, told[1].acquisition);
  EXPECT_NE(third, second);
}

TEST(SimInstrumentAcquisition, SingleSequenceAnswersOpcWhenItIsDoneOrStopped) {
  Scenario s = noisy_ch1();
  s.time_per_div = 5e-2;  // 510 ms an acquisition
  s.reply_delay_ms = 0;
  PcEnd pc(s);
  pc.send("ACQ:STOPAFTER SEQUENCE;STATE RUN\r");
  const uint64_t run_at = pc.now;
  pc.send("*OPC?\r");
  const std::vector<testing_sim::Arrival> got = pc.collect(2 * kS);
  ASSERT_EQ(PcEnd::text(got), "1\r");
  EXPECT_GE(got[0].t, run_at + 510 * kMs);
  EXPECT_LE(got[0].t, run_at + 530 * kMs);
  EXPECT_EQ(pc.reply_to("ACQ:STATE?;NUMACQ?\r"), ":ACQUIRE:STATE 0;:ACQUIRE:NUMACQ 1\r");

  // A stop ends the wait: the answer comes at once.
  pc.send("ACQ:STATE RUN;*OPC?\r");
  EXPECT_EQ(PcEnd::text(pc.collect(100 * kMs)), "");
  pc.send("ACQ:STATE STOP\r");
  EXPECT_EQ(PcEnd::text(pc.collect(20 * kMs)), "1\r");
  EXPECT_EQ(PcEnd::text(pc.collect(2 * kS)), "");  // and only once
}

TEST(SimInstrumentAcquisition, PeakDetectSendsPairsAndAverageLessNoise) {
  Scenario s = noisy_ch1();
  PcEnd pc(s);
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  pc.reply_to("ACQ:MODE PEAKDETECT;:CURV?\r", 2 * kS);
  pc.reply_to("ACQ:MODE AVERAGE;NUMAVG 16\r", 1 * kS);
  pc.reply_to("CURV?\r", 2 * kS);
  pc.reply_to("ACQ:MODE SAMPLE\r", 1 * kS);
  pc.reply_to("CURV?\r", 2 * kS);
  ASSERT_EQ(told.size(), 3u);
  const sim::Record& peak = told[0].samples;
  for (size_t k = 0; k < 1250; ++k) ASSERT_LE(peak[2 * k], peak[2 * k + 1]) << "pair " << k;
  // The noise around the clean signal: in the average about a quarter of the sample's.
  const sim::SignalGenerator& g = pc.inst.signals();
  auto rms_noise = [&](const sim::Record& r, uint64_t acquisition) {
    const double dt = s.time_per_div / 250, t0 = g.trigger_time(acquisition);
    double sum = 0;
    for (size_t i = 0; i < 2500; ++i) {
      const double clean = g.clean_volts(0, t0 + (double(i) - g.trigger_index()) * dt) /
                               s.channel[0].volts_per_div * 25 + s.channel[0].position * 25;
      sum += (r[i] - clean) * (r[i] - clean);
    }
    return std::sqrt(sum / 2500);
  };
  const double sample_noise = rms_noise(told[2].samples, told[2].acquisition);
  const double average_noise = rms_noise(told[1].samples, told[1].acquisition);
  EXPECT_NEAR(sample_noise, 0.05 / s.channel[0].volts_per_div * 25, 0.2);
  EXPECT_LT(average_noise, sample_noise / 2.5);
}

// In peak detect a part of the record is a run of the pairs' bytes: a part from an odd
// point that holds an even number of them is whole pairs, minimum before maximum.
TEST(SimInstrumentAcquisition, APartOfAPeakDetectRecordIsItsPairs) {
  PcEnd pc(noisy_ch1());
  std::vector<sim::SentBlock> told;
  pc.inst.on_block([&](const sim::SentBlock& b) { told.push_back(b); });
  const std::string block =
      pc.reply_to("ACQ:MODE PEAK;STATE STOP;:DAT:STAR 1001;STOP 1250;:CURV?\r", 2 * kS);
  ASSERT_EQ(told.size(), 1u);
  ASSERT_EQ(block.size(), 12u + 250u + 1u);
  EXPECT_EQ(block.substr(0, 12), ":CURVE #3250");
  for (size_t k = 0; k < 125; ++k) {
    const auto lo = static_cast<int8_t>(block[12 + 2 * k]);
    const auto hi = static_cast<int8_t>(block[12 + 2 * k + 1]);
    ASSERT_LE(lo, hi) << "pair " << k;
    ASSERT_EQ(lo, told[0].samples[1000 + 2 * k]) << "pair " << k;
  }
}

TEST(SimInstrumentAcquisition, AnOlderFirmwareIgnoresTheAcquisitionCommands) {
  Scenario s = noisy_ch1();
  s.acquire.answers = false;
  PcEnd pc(s);
  for (const char* c : {"ACQ?\r", "ACQ:STATE?\r", "ACQ:STATE STOP;*OPC?\r", "*OPC?\r"})
    EXPECT_EQ(pc.reply_to(c), "") << c;
  EXPECT_TRUE(pc.inst.acquisition().running(pc.now));
  EXPECT_EQ(pc.reply_to("SEL?\r").substr(0, 12), ":SELECT:CH1 ");
}

}  // namespace
