// What the viewer shows and saves came from the instrument: a device lost in the middle of
// a reply or a block is a failure, never data.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "formats/csv_text.h"
#include "formats/read_csv.h"
#include "reliability_viewer.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/sample_record.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"

namespace {

using reliability::Panel;
using testing_proc::Result;

std::string file_text(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The CH1? reply stops after "SCALE 5.0E-" and the instrument goes away while the viewer
// waits for the rest (tdssim ended once the viewer's recording shows the cut reply): the
// reader keeps what it had, so the readout does not say 5.00V, and the loss is said.
TEST(LostDevice, APtyClosedInTheMiddleOfAReplyChangesNoSetting) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("line.rec"), shot = dir.file("after.png");
  // The port is a link to the pty, gone with it: the viewer's tries to open the lost line
  // again must not reach the pty that another test is given the number of next.
  reliability::SimOnPty sim({"ch1.scale=0.5", "ch2.on=off", "ch3.on=off", "ch4.on=off",
                             "fault.cut_after=47", "fault.scope=replies", "fault.every=2"});
  const std::string pty = sim.port();
  ASSERT_FALSE(pty.empty());
  auto viewer = std::async(std::launch::async, [&] {
    return reliability::run_headless(
        {"--port", pty, "--record", rec, "--keys", "idle 5 shot:" + shot}, 90);
  });
  const std::string cut = "rx :CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 5.0E-";
  EXPECT_TRUE(reliability::eventually(
      [&] { return file_text(rec).find(cut) != std::string::npos; }, 60))
      << file_text(rec);
  sim.stop();
  const Result r = viewer.get();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("tdsview: Lost " + pty + ": "), std::string::npos) << r.err;
  const Panel panel = Panel::of(reliability::load_shot(shot));
  ASSERT_EQ(panel.rows.size(), 11u);
  EXPECT_EQ(panel.text().find("5.00V"), std::string::npos) << panel.text();
  EXPECT_NE(panel.text().find("CH1 10.0mV /div"), std::string::npos) << panel.text();   // as it was
}

// The sets of files in `dir`: PNG names, and whether every CSV beside them is a whole record
// (2500 samples that came, no damage, every channel setting read).
struct Sets {
  std::vector<std::string> pngs;
  size_t csvs = 0;
  std::vector<std::string> not_whole;
};
Sets sets_in(const std::string& dir) {
  Sets s;
  for (const std::string& name : testing_records::sorted_names(dir)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) s.pngs.push_back(name);
    if (!testing_records::is_channel_csv(name)) continue;
    ++s.csvs;
    const auto r = testing_records::parse_record_csv(testing_records::read_text_file(dir + "/" + name));
    const bool whole = r.well_formed && r.rows.size() == 2500 && !r.fields.count("points") &&
                       !r.fields.count("damaged") && !r.fields.at("probe").empty() &&
                       !r.fields.at("volts_per_div").empty() && !r.fields.at("coupling").empty() &&
                       !r.rows[2499][2].empty();
    if (!whole) s.not_whole.push_back(name);
  }
  return s;
}

// On the simulated instrument in virtual time, F12's folder under `home`.
Result headless_at_home(const std::string& home, const std::vector<std::string>& args) {
  testing_proc::ViewerRun how;
  how.virtual_time = true;
  how.home = home;
  return testing_proc::run_viewer(args, how);
}

// F12 twice for one read saves it once; under F5, F12 while a read comes in saves the read
// before it (or the last whole one), never the read in progress.
TEST(SaveNow, F12SavesTheLastWholeReadOnce) {
  testing_pc::ScratchDir home;
  Result r = headless_at_home(home.path(), {"--sim", "--keys", "0 F12 F12"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Sets s = sets_in(home.file("tdsview"));
  EXPECT_EQ(s.pngs.size(), 1u);
  EXPECT_EQ(s.csvs, 4u);
  EXPECT_TRUE(s.not_whole.empty()) << s.not_whole.front();

  testing_pc::ScratchDir home2;
  // Reads of four channels take about 6 s each, one after another from about 1 s on: at
  // 15 s of the program's own (virtual) clock the third read is coming in.
  r = headless_at_home(home2.path(), {"--sim", "--keys", "0 F5 at:15000:F12 at:15001:F5"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  s = sets_in(home2.file("tdsview"));
  EXPECT_EQ(s.pngs.size(), 1u);
  EXPECT_EQ(s.csvs, 4u);
  EXPECT_TRUE(s.not_whole.empty()) << s.not_whole.front();
}

// The logger against an instrument that goes away after its first read and comes back on
// the same port (a symbolic link to tdssim's pty): nothing is saved while the line is lost,
// stderr says once that it waits and once that the line is back, the reads go on by
// themselves, and one SIGTERM ends it with 0.
TEST(DataLoggerLoss, NothingIsSavedWhileLostAndTheReadsResume) {
  testing_pc::ScratchDir dir;
  const std::string saves = dir.file("saves"), err = dir.file("err");
  // The port is a link of the test's own, to the first tdssim's pty and later the second's.
  // While neither is there it points nowhere: the pty's number, once free, is given to the
  // next pty another test opens, whose instrument the logger would then read.
  testing_proc::PortLink port(dir.file("port"));
  auto sim = std::make_unique<reliability::SimOnPty>(
      std::vector<std::string>{"ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim->pty().empty());
  ASSERT_TRUE(port.point(sim->pty()));
  testing_proc::ViewerRun o;
  o.err_file = err;
  const auto logger = testing_proc::start_viewer({"--port", port.path(), "--repeat", "--save", saves}, o);
  ASSERT_TRUE(reliability::eventually([&] { return !sets_in(saves).pngs.empty(); }, 60, 0.05));
  port.remove();
  sim->stop();
  ASSERT_TRUE(reliability::eventually(
      [&] { return file_text(err).find("waiting for it") != std::string::npos; }, 60))
      << file_text(err);
  const size_t saved_before = sets_in(saves).pngs.size();
  // While lost: a few tries, and nothing saved.
  ASSERT_TRUE(reliability::eventually(
      [&] { return file_text(err).find("read not saved") != std::string::npos; }, 30))
      << file_text(err);
  EXPECT_EQ(sets_in(saves).pngs.size(), saved_before);

  sim = std::make_unique<reliability::SimOnPty>(
      std::vector<std::string>{"ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim->pty().empty());
  ASSERT_TRUE(port.point(sim->pty()));
  ASSERT_TRUE(reliability::eventually(
      [&] { return sets_in(saves).pngs.size() >= saved_before + 2; }, 90, 0.1))
      << file_text(err);
  kill(logger->pid(), SIGTERM);
  const Result r = logger->wait(60);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << file_text(err);
  const std::string said = file_text(err);
  EXPECT_EQ(said.find("waiting for it"), said.rfind("waiting for it")) << said;
  EXPECT_NE(said.find("tdsview: the line is back"), std::string::npos) << said;
  EXPECT_EQ(said.find("the line is back"), said.rfind("the line is back")) << said;
  const Sets s = sets_in(saves);
  EXPECT_EQ(s.csvs, s.pngs.size());
  EXPECT_TRUE(s.not_whole.empty()) << s.not_whole.front();
}

// A line that keeps sending text without the line end the viewer waits for (an instrument
// repeating "DCL\0\n") cannot hold a headless run whose script has run out: exit 3, and
// stderr says where it stood.
TEST(ScriptRunOutTalking, ALineThatNeverEndsALineEndsTheRunWith3) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  std::atomic<bool> done{false};
  std::thread talker([&] {
    const char chatter[] = "DCL\0\n";
    while (!done) {
      if (::write(master, chatter, sizeof chatter - 1) < 0) usleep(1000);
      usleep(2000);
    }
  });
  const Result r = reliability::run_headless({"--port", name, "--keys", "5"}, 90);
  done = true;
  talker.join();
  close(master);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_NE(r.err.find("without ending it"), std::string::npos) << r.err;
}

// A record of CH1 as the viewer saves it, read on 2026-12-20 at 10:15:00.000, with its
// first `points` samples come, written to `path`.
void write_saved_record(const std::string& path, size_t points) {
  records::ChannelRecord r = testing_records::sample_record(points);
  r.levels.assign(2500, 0);
  for (size_t i = 0; i < points; ++i) r.levels[i] = int16_t(int(i % 40) - 20);
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  const std::string text = formats::csv_text(r);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A saved read opened again stays what its files say: an incomplete record is saved again
// with its points, a damaged one as damaged; a file that is no record is refused with the
// file, the line and the reason.
TEST(OpenedRead, StaysIncompleteOrDamagedAndAMalformedFileIsRefused) {
  testing_pc::ScratchDir dir;
  const std::string cut = dir.file("20261220-101500-000-CH1.csv");
  write_saved_record(cut, 987);
  const std::string out = dir.file("out");
  Result run = reliability::run_headless({"--open", cut, "--save", out, "--keys", "idle"}, 90);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> csvs;
  for (const std::string& n : testing_records::sorted_names(out))
    if (testing_records::is_channel_csv(n)) csvs.push_back(n);
  ASSERT_EQ(csvs.size(), 1u);
  const auto saved = testing_records::parse_record_csv(testing_records::read_text_file(out + "/" + csvs[0]));
  EXPECT_EQ(saved.fields.at("points"), "987");
  EXPECT_EQ(saved.rows.at(986)[2], "6");   // 986 % 40 - 20
  EXPECT_EQ(saved.rows.at(987)[2], "");
  EXPECT_EQ(saved.rows.at(2499)[2], "");

  std::string text = testing_records::read_text_file(cut);
  const size_t at = text.find("\n7,");
  text.replace(at, text.find('\n', at + 1) - at, "\n7,0,abc,");
  FILE* f = std::fopen(cut.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  run = reliability::run_headless({"--open", cut, "--keys", "idle"}, 90);
  EXPECT_EQ(run.exit_code, 64) << run.err;
  EXPECT_NE(run.err.find(cut + ":"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": level \"abc\" is not a whole number from -128 to 127"),
            std::string::npos) << run.err;
}

// In a window, the opened read is named where the instrument would be: the title gives its
// stamp and read time, the strip its stamp, beside its picture.
TEST(OpenedRead, TheWindowTitleAndTheStripNameTheRead) {
  testing_pc::ScratchDir dir;
  write_saved_record(dir.file("20261220-101500-000-CH1.csv"), 2500);
  reliability::WindowedViewer view;
  std::string why;
  if (!view.start({"--open", dir.file("20261220-101500-000")}, &why)) GTEST_SKIP() << why;
  const std::string title = "tdsview - saved read 20261220-101500-000, read 2026-12-20 10:15:00.000";
  std::string seen;
  // The read's picture, then the strip's "ready" after it: the read is over.
  EXPECT_TRUE(reliability::eventually(
      [&] {
        const Panel p = Panel::of(view.grab());
        seen = p.text();
        return p.rows.size() > 2 && p.rows[2] == "CH1  500mV /div";
      },
      60))
      << seen;
  EXPECT_TRUE(reliability::eventually(
      [&] {
        seen = testing_proc::xdotool({"getwindowname", view.id()}).out;
        return seen == title + "\n";
      },
      60))
      << seen;
  const auto strip_says = [&](const std::string& text) {
    const testing_screen::Image img = view.grab_window();
    seen = img.width == 640 ? testing_screen::read_text(img, 0, 483, 80) : "";
    return seen.rfind(text, 0) == 0;
  };
  // Once the read is in, the strip names it beside the program's state.
  EXPECT_TRUE(reliability::eventually(
      [&] { return strip_says("saved read 20261220-101500-000  ready"); }, 60))
      << seen;
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(30).exit_code, 0);
}

// A read saved with its acquisition fields, and one written before they existed, each opened
// and saved again: the strip and the new files tell the acquisition and the read time that
// the files hold (nothing where they hold none), never those of the simulated instrument that
// serves the read. The new files carry the read's own stamp; saved into the read's own folder,
// they replace nothing.
TEST(OpenedRead, ShowsAndSavesAgainTheAcquisitionAndTimeOfItsFiles) {
  const char* kAcquisitionLines[] = {"acquire_mode", "average_count", "acquisition",
                                     "acquisition_count", "point_format"};
  const struct {
    const char* name;
    bool with_acquisition;
    const char* strip;   // what the strip's first row says after the read's name
    std::vector<std::string> fields;   // the re-save's, in kAcquisitionLines' order
  } cases[] = {
      {"with its acquisition", true, "saved read 20261220-101500-000  ready  single sequence, average of 16",
       {"average", "16", "single sequence", "57", "Y"}},
      {"older, without", false, "saved read 20261220-101500-000  ready", {"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_pc::ScratchDir dir;
    records::ChannelRecord r = testing_records::sample_record();
    r.acquisition.mode = "average";
    r.acquisition.average_count = 16;
    r.acquisition.hold = "single sequence";
    r.acquisition.count = 57;
    std::string text = formats::csv_text(r);
    if (!c.with_acquisition)
      for (const char* name : kAcquisitionLines) {
        const size_t at = text.find(std::string("\n# ") + name + ",");
        ASSERT_NE(at, std::string::npos) << name;
        text.erase(at, text.find('\n', at + 1) - at);
      }
    const std::string original = dir.file("20261220-101500-000-CH1.csv");
    FILE* f = std::fopen(original.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    const std::string out = dir.file("out");
    Result run = reliability::run_headless(
        {"--open", dir.file("20261220-101500-000"), "--save", out, "--keys",
         "idle view:" + dir.file("view.png")},
        90);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string saved_path = out + "/20261220-101500-000-CH1.csv";
    const auto saved = testing_records::parse_record_csv(testing_records::read_text_file(saved_path));
    ASSERT_FALSE(saved.fields.empty()) << testing_records::sorted_names(out).size() << " files";
    EXPECT_EQ(saved.fields.at("read_at"), "2026-12-20T10:15:00.000");
    for (size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_EQ(saved.fields.at(kAcquisitionLines[i]), c.fields[i]) << kAcquisitionLines[i];
    EXPECT_EQ(saved.rows.at(2499)[2], "49");
    testing_screen::Image view;
    ASSERT_TRUE(testing_screen::load_png(dir.file("view.png"), &view));
    const std::string strip = testing_screen::read_text(view, 0, 480 + 3, 80);
    EXPECT_EQ(strip.substr(0, strip.find_last_not_of(' ') + 1), c.strip);

    // Saved again into its own folder: its file is kept as it was, and the save refused.
    run = reliability::run_headless({"--open", original, "--save", dir.path(), "--keys", "idle"}, 90);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find(original + ": there already"), std::string::npos) << run.err;
    EXPECT_EQ(testing_records::read_text_file(original), text);
  }
  // A read's CSV file that does not say when it was read is shown, but saved under no made-up
  // time: the save is refused and says why.
  testing_pc::ScratchDir dir;
  std::string text = formats::read_csv_text({testing_records::sample_record()});
  const size_t at = text.find("\n# read_at,");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find('\n', at + 1) - at);
  FILE* f = std::fopen(dir.file("bench.csv").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  Result run = reliability::run_headless(
      {"--open", dir.file("bench.csv"), "--save", dir.file("out"), "--keys", "idle"}, 90);
  EXPECT_EQ(run.exit_code, 73) << run.err;
  EXPECT_NE(run.err.find("does not say when it was read"), std::string::npos) << run.err;
  EXPECT_TRUE(testing_records::sorted_names(dir.file("out")).empty());
}

}  // namespace
