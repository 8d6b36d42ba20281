// The instrument's whole setup kept with every saved read and put back, against tdssim on a
// pty: the setup file is one of the read's set and its CSV files name it; a saved setup
// restored (through the read's CSV) leaves the instrument as it was when saved, compared by
// SET? (the setup saved with a read after the restore); a file that is not a setup is
// refused before anything is sent, and the instrument is left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

namespace {

using testing_records::files_in;
using testing_records::parse_record_csv;
using testing_records::read_text_file;

bool write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs(text.c_str(), f);
  return std::fclose(f) == 0;
}

// A read of CH1 saved into `dir` (the instrument's other channels are off): the read's setup
// file's text, "" when there is none.
struct Saved {
  std::string setup;
  std::string csv;   // the read's CSV file
  std::string err;   // what the run said
};
Saved save_a_read(const std::string& pty, const std::string& dir,
                  const std::vector<std::string>& more = {}, const char* keys = "idle 0 idle ESC") {
  std::vector<std::string> args = {"--port", pty, "--save", dir};
  args.insert(args.end(), more.begin(), more.end());
  args.insert(args.end(), {"--keys", keys});
  const reliability::Result r = reliability::run_headless(args);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> setups = files_in(dir, "-setup.txt");
  EXPECT_EQ(setups.size(), 1u) << r.err;
  if (setups.size() != 1) return {};
  Saved s;
  s.err = r.err;
  s.setup = read_text_file(dir + "/" + setups[0]);
  const std::string stamp = setups[0].substr(0, setups[0].size() - 10);
  s.csv = dir + "/" + stamp + ".csv";
  // Named in the read's CSV and in the channel's own.
  for (const std::string& csv : {s.csv, dir + "/" + stamp + "-CH1.csv"})
    EXPECT_EQ(parse_record_csv(read_text_file(csv)).fields["setup_file"], setups[0]) << csv;
  return s;
}

TEST(SetupKept, ASavedSetupRestoredLeavesTheInstrumentAsItWasWhenSaved) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({"ch2.on=off", "ch3.on=off", "ch4.on=off", "acquire.mode=average",
                             "acquire.numavg=4", "trigger.mode=normal"});
  ASSERT_FALSE(sim.pty().empty());
  const Saved first = save_a_read(sim.pty(), dir.file("first"));
  ASSERT_FALSE(first.setup.empty());
  EXPECT_NE(first.setup.find(":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE AVERAGE;NUMAVG 4;"),
            std::string::npos)
      << "asked before the hold stopped the instrument: " << first.setup;
  EXPECT_NE(first.setup.find(":TRIGGER:MAIN:MODE NORMAL"), std::string::npos) << first.setup;

  // Another setup, in the instrument's own short form.
  const std::string other = dir.file("other.set");
  ASSERT_TRUE(write_file(other, ":ACQ:MOD PEAK;NUMAV 128;:TRIG:MAI:MOD AUTO\r\n"
                                ":CH1:PRO 1;SCA 2.0E-1;POS -1;:HOR:MAI:SCA 1E-3\r\n"));
  // The script's first token waits until the restore and its read are done.
  reliability::Result r = reliability::run_headless({"--port", sim.pty(), "--restore", other,
                                                     "--keys", "idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("restored from " + other + ": the instrument took every setting"),
            std::string::npos)
      << r.err;
  const Saved changed = save_a_read(sim.pty(), dir.file("changed"));
  for (const char* part : {"MODE PEAKDETECT;NUMAVG 128", ":CH1:PROBE 1.0E0;SCALE 2.0E-1;POSITION -1.0E0",
                           ":HORIZONTAL:MAIN:SCALE 1.0E-3"})
    EXPECT_NE(changed.setup.find(part), std::string::npos) << part << " in " << changed.setup;

  // The first read's setup, through its CSV: the instrument as it was then, and the read
  // the restore takes saves it so.
  const Saved back = save_a_read(sim.pty(), dir.file("back"), {"--restore", first.csv}, "idle ESC");
  EXPECT_EQ(back.setup, first.setup);

  // A file that is not a setup is refused whole before the line is opened.
  const std::string bad = dir.file("bad.set");
  ASSERT_TRUE(write_file(bad, ":ACQ:MODE SAMPLE;:CH1:SCALE 2.0E0;*RST\n"));
  r = reliability::run_headless({"--port", sim.pty(), "--restore", bad, "--keys", "idle ESC"});
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_NE(r.err.find("line 1: *RST: a common command, not a setting"), std::string::npos) << r.err;
  const Saved after_bad = save_a_read(sim.pty(), dir.file("after_bad"));
  EXPECT_EQ(after_bad.setup, first.setup);
  // A read's CSV saved without a setup names none: refused too.
  const std::string no_setup = dir.file("no_setup.csv");
  ASSERT_TRUE(write_file(no_setup, "time_s,CH1\n0,1\n# setup_file,\n"));
  r = reliability::run_headless({"--port", sim.pty(), "--restore", no_setup, "--keys", "idle ESC"});
  EXPECT_EQ(r.exit_code, 64);
  EXPECT_NE(r.err.find("saved without the instrument's setup"), std::string::npos) << r.err;
}

// The instrument's setup memories from the control panel: its last rows are the memory to
// use, Save, Recall and the last read's setup restored (UP from the first row reaches them
// from the last). A memory never saved recalls nothing, with the instrument's error said; the
// one saved puts back the setup it had, compared by SET? with the next saved read.
TEST(SetupKept, ThePanelSavesAndRecallsTheInstrumentsSetupMemories) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({"ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  // Memory 3 (the memory row, two steps right), Save.
  const Saved saved = save_a_read(sim.pty(), dir.file("saved"), {},
                                  "0 idle K UP UP UP UP RIGHT RIGHT DOWN ENTER idle K idle ESC");
  ASSERT_FALSE(saved.setup.empty());
  EXPECT_NE(saved.err.find("setup saved in memory 3"), std::string::npos) << saved.err;

  const std::string other = dir.file("other.set");
  ASSERT_TRUE(write_file(other, ":CH1:SCA 2.0E-1;:ACQ:MOD AVE;:TRIG:MAI:EDGE:SLO FALL\n"));
  reliability::Result r = reliability::run_headless({"--port", sim.pty(), "--restore", other,
                                                     "--keys", "idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  // Memory 2, never saved: Recall refused; then memory 3: Recall; then a read.
  const Saved back = save_a_read(sim.pty(), dir.file("back"), {},
                                 "K UP UP UP UP RIGHT DOWN DOWN ENTER idle UP UP RIGHT DOWN DOWN "
                                 "ENTER idle K 0 idle ESC");
  EXPECT_NE(back.err.find("setup memory 2 not recalled: 200 Execution error"), std::string::npos)
      << back.err;
  EXPECT_NE(back.err.find("setup memory 3 recalled"), std::string::npos) << back.err;
  EXPECT_EQ(back.setup, saved.setup);
}

}  // namespace
