// The viewer at the bench: the host keys in a real window under Xvfb (help, continuous
// reads, save now), cursors placed with the mouse, the status strip read off the window,
// and the headless data logger (--repeat with --save, ended by a count or by SIGTERM).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "integration/reliability_viewer.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "ui/host_keys.h"

namespace {

// The row of the key help's title: the box is centred on the picture, ten rows a line with
// eight rows of margin, so it moves as host keys are added.
int help_title_y() { return (480 - (int(ui::key_help_lines().size()) * 10 + 16)) / 2 + 8; }

using reliability::eventually;
using reliability::WindowedViewer;
using testing_proc::Options;
using testing_proc::Result;
using testing_screen::Image;
using testing_screen::read_text;

constexpr int kStripTop = 480 + 3;   // first text row of the status strip
constexpr int kStripRow = 10;

std::string strip_row(const Image& img, int row) {
  if (img.width != 640 || img.height < 480 + 94) return "";
  return read_text(img, 0, kStripTop + kStripRow * row, 80);
}

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// How often `part` occurs in `text`.
size_t times_in(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The files of each save in a directory: the PNG's stamps, and whether every CSV of them is
// whole (its comment lines, its header and 2500 rows).
struct Saves {
  std::vector<std::string> pngs, csvs, reads, trends, setups, others;   // csvs: the channels' own files
};
Saves saves_in(const std::string& dir) {
  Saves s;
  for (const std::string& name : testing_records::sorted_names(dir)) {
    if (name.rfind("trend-", 0) == 0)
      s.trends.push_back(name);
    else if (name.size() == 29 && name.compare(19, 10, "-setup.txt") == 0)
      s.setups.push_back(name);
    else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
      s.pngs.push_back(name);
    else if (name.size() == 23 && name.compare(19, 4, ".csv") == 0)
      s.reads.push_back(name);
    else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0)
      s.csvs.push_back(name);
    else
      s.others.push_back(name);
  }
  return s;
}

void expect_whole_records(const std::string& dir, const Saves& s, int channels) {
  EXPECT_TRUE(s.others.empty()) << s.others.front();   // no temporary file left
  EXPECT_LE(s.trends.size(), 1u);                      // one trend file of the run
  EXPECT_EQ(s.csvs.size(), s.pngs.size() * size_t(channels));
  EXPECT_EQ(s.reads.size(), s.pngs.size());
  // The instrument's setup at each read (none where its SET? fell into a silence).
  EXPECT_LE(s.setups.size(), s.pngs.size());
  for (const std::string& setup : s.setups)
    EXPECT_TRUE(std::count(s.pngs.begin(), s.pngs.end(), setup.substr(0, 19) + ".png")) << setup;
  for (const std::string& csv : s.csvs) {
    const auto r = testing_records::parse_record_csv(testing_records::read_text_file(dir + "/" + csv));
    EXPECT_TRUE(r.well_formed) << csv;
    EXPECT_EQ(r.rows.size(), 2500u) << csv;
  }
  for (const std::string& png : s.pngs) {
    Image img;
    std::string why;
    EXPECT_TRUE(testing_screen::load_png(dir + "/" + png, &img, &why)) << png << ": " << why;
  }
}

using testing_proc::run_viewer;
using testing_proc::run_virtual;

TEST(DataLogger, RepeatFiveWithSaveWritesFiveReadsAndEndsWithZero) {
  testing_pc::ScratchDir dir;
  const std::string scenario = dir.file("one.scn");
  ASSERT_TRUE(reliability::write_ch1_alone_scenario(scenario));
  const std::string out = dir.file("out");
  Result r = run_virtual({"--scenario", scenario, "--repeat", "5", "--save", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Saves s = saves_in(out);
  EXPECT_EQ(s.pngs.size(), 5u);
  expect_whole_records(out, s, 1);
  for (const std::string& n : testing_records::sorted_names(out)) unlink((out + "/" + n).c_str());
  rmdir(out.c_str());
  unlink(scenario.c_str());
}

TEST(DataLogger, SigtermInTheMiddleOfAReadLeavesOnlyWholeFilesAndEndsWithZero) {
  testing_pc::ScratchDir dir, elsewhere;
  const std::string rec = elsewhere.file("line.rec");
  // In real time: the signal is to come in the middle of a read.
  const auto logger =
      testing_proc::start_viewer({"--sim", "--repeat", "--save", dir.path(), "--record", rec});
  // The first read's files are there and the second read has asked for its first block
  // (the fifth CURV? on the line; four channels, ~6 s a read).
  const auto curves_asked = [&] { return times_in(testing_records::read_text_file(rec), " tx CURV?"); };
  ASSERT_TRUE(eventually(
      [&] { return !saves_in(dir.path()).pngs.empty() && curves_asked() >= 5; }, 60, 0.05));
  kill(logger->pid(), SIGTERM);
  Result r = logger->wait(60);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Saves s = saves_in(dir.path());
  EXPECT_EQ(s.pngs.size(), 2u);   // the read in progress was finished and saved
  expect_whole_records(dir.path(), s, 4);
}

// A logger on a stopped instrument reads it once and then waits for it to acquire: said
// once on stderr, with its acquisition number, and nothing more while it stands.
TEST(DataLogger, AStoppedInstrumentIsSaidToBeWaitedFor) {
  testing_pc::ScratchDir dir, elsewhere;
  const std::string scenario = elsewhere.file("stopped.scn");
  {
    std::FILE* f = std::fopen(scenario.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("acquire.state = stop\nch2.on = off\nch3.on = off\nch4.on = off\n", f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  testing_proc::ViewerRun o;
  o.err_file = elsewhere.file("err");
  const std::string rec = elsewhere.file("line.rec");
  const auto logger = testing_proc::start_viewer(
      {"--sim", "--scenario", scenario, "--repeat", "3", "--save", dir.path(), "--record", rec}, o);
  const std::string said = "tdsview: the instrument is stopped (acquisition ";
  ASSERT_TRUE(eventually(
      [&] { return contains(testing_records::read_text_file(o.err_file), "waits for it to acquire"); },
      60, 0.05))
      << testing_records::read_text_file(o.err_file);
  // Three asks of its count since, and no other line.
  const auto count_asked = [&] { return times_in(testing_records::read_text_file(rec), "ACQ:NUMAC?"); };
  ASSERT_TRUE(eventually([&] { return count_asked() >= 3; }, 60, 0.05));
  const std::string err = testing_records::read_text_file(o.err_file);
  EXPECT_EQ(err.find(said), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(err.find("): the next read waits for it to acquire\n"), std::string::npos) << err;
  EXPECT_EQ(saves_in(dir.path()).pngs.size(), 1u);
}

// Every wait of a logger has a limit: a reply lost on the line, an instrument silent for
// 8 s at the acquisition query, a block that stalls for 3 s or that is shorter than its
// header. The wait is stopped, said once with what it waited for, the read counts as
// failed with nothing of it saved, and the logger goes on to its count.
TEST(DataLogger, AWaitForAReplyThatDoesNotComeEndsAndTheLoggerGoesOn) {
  struct Case {
    const char* name;
    const char* faults;
    const char* waited;   // in the failed read's line and on stderr
  } cases[] = {
      {"a lost SEL? answer", "fault.drop_at = SEL?\nfault.drop_ms = 300\n", "no reply to SEL? in "},
      {"8 s of silence at ACQ?", "fault.drop_at = ACQ?\nfault.drop_ms = 8000\n",
       "no reply to SEL? in "},
      {"5 s of silence in a block",
       "fault.stall_after = 1000\nfault.stall_ms = 5000\nfault.scope = curve\nfault.every = 2\n",
       "CH1's block came to 39% in "},
      {"a block shorter than its header",
       "fault.cut_after = 2000\nfault.scope = curve\nfault.every = 2\n", "CH1's block came to 79% in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_pc::ScratchDir dir, elsewhere;
    const std::string scenario = elsewhere.file("fault.scn");
    std::FILE* f = std::fopen(scenario.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "ch2.on = off\nch3.on = off\nch4.on = off\n%s", c.faults);
    ASSERT_EQ(std::fclose(f), 0);
    const std::string out = dir.file("out");
    Result r = run_virtual({"--sim", "--scenario", scenario, "--repeat", "3", "--save", out});
    ASSERT_FALSE(r.timed_out) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Three reads: the first the fault touches fails and is not saved (a long silence may
    // fail the next try too), the others are saved whole.
    EXPECT_EQ(times_in(r.out, "\n"), 3u) << r.out;
    const size_t failed = times_in(r.out, ", not saved: " + std::string(c.waited));
    EXPECT_GE(failed, 1u) << r.out;
    EXPECT_EQ(times_in(r.out, ", saved "), 3u - failed) << r.out;
    EXPECT_GE(3u - failed, 1u) << r.out;
    EXPECT_FALSE(contains(r.out, "damaged")) << r.out;   // no rest of a stalled block in them
    EXPECT_EQ(times_in(r.err, "tdsview: " + std::string(c.waited)), 1u) << r.err;   // once
    EXPECT_EQ(times_in(r.err, "waiting for it, trying again after pauses"), 1u) << r.err;
    EXPECT_EQ(times_in(r.err, "the instrument answers again"), 1u) << r.err;
    const Saves s = saves_in(out);
    EXPECT_EQ(s.pngs.size(), 3u - failed);
    expect_whole_records(out, s, 1);
    // The silence was no instrument that ignores the acquisition queries: the reads after it
    // are held as before (a silence that outlasts the hold's second try is not judged here).
    if (std::string(c.name) == "8 s of silence at ACQ?") continue;
    for (const std::string& csv : s.csvs)
      EXPECT_TRUE(contains(testing_records::read_text_file(out + "/" + csv),
                           "# acquisition,held by the viewer\n"))
          << csv;
  }
}

TEST(CommandLineLive, HeadlessNeedsKeysOrRepeatAndAPictureNotWrittenEndsWith73) {
  Result usage = run_virtual({"--sim"});
  EXPECT_EQ(usage.exit_code, 64);
  EXPECT_TRUE(contains(usage.err, "--headless needs --keys or --repeat")) << usage.err;

  testing_pc::ScratchDir dir;
  Result r = run_virtual({"--sim", "--keys", "idle view:" + dir.file("no/such/v.png") + " ESC"});
  EXPECT_EQ(r.exit_code, 73);
  EXPECT_TRUE(contains(r.err, dir.file("no/such/v.png"))) << r.err;
}

TEST(CommandLineLive, GivingUpOnTheInstrumentSaysWhyOnStderr) {
  testing_pc::ScratchDir dir;
  Result r = run_viewer({"--port", dir.file("none"), "--keys", "A"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(contains(r.err, "tdsview: Can't open " + dir.file("none") +
                                  ": No such file or directory\n"))
      << r.err;
}

TEST(StripHeadless, TheViewShowsTheStripBeforeAndAfterARead) {
  testing_pc::ScratchDir dir;
  Result r = run_virtual({"--sim", "--keys", "idle view:" + dir.file("a.png") + " shot:" +
                                                 dir.file("s.png") + " 0 cursorA:1000 cursorB:1250 view:" +
                                                 dir.file("b.png") + " F1 view:" + dir.file("c.png") +
                                                 " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Image a, b, c, s;
  ASSERT_TRUE(testing_screen::load_png(dir.file("a.png"), &a));
  ASSERT_TRUE(testing_screen::load_png(dir.file("b.png"), &b));
  ASSERT_TRUE(testing_screen::load_png(dir.file("c.png"), &c));
  ASSERT_TRUE(testing_screen::load_png(dir.file("s.png"), &s));
  EXPECT_EQ(a.height, 574);
  EXPECT_EQ(s.height, 480);   // shot: stays the system's own picture
  EXPECT_EQ(testing_screen::picture_part(a).rgb, s.rgb);
  EXPECT_TRUE(contains(strip_row(a, 0), "press 0 to read the instrument, F1 for help"))
      << strip_row(a, 0);
  // 250 samples at 2 us (500 us a division), A half a division before the trigger point.
  EXPECT_TRUE(contains(strip_row(b, 2), "A -500.0us")) << strip_row(b, 2);
  EXPECT_TRUE(contains(strip_row(b, 2), "dT 500.0us")) << strip_row(b, 2);
  EXPECT_TRUE(contains(strip_row(b, 2), "1/dT 2.000kHz")) << strip_row(b, 2);
  EXPECT_EQ(strip_row(b, 5).substr(0, 3), "CH1");
  EXPECT_TRUE(contains(strip_row(b, 5), "1.56V")) << strip_row(b, 5);
  EXPECT_TRUE(contains(read_text(c, 108, help_title_y(), 18), "Keys of the viewer"))
      << read_text(c, 108, help_title_y(), 18);
  EXPECT_FALSE(contains(read_text(b, 108, help_title_y(), 18), "Keys of the viewer"));
}

// "-160mV", "1.00kHz", "500us" as a number; NaN when it is none.
double number_of(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return NAN;
  switch (*end) {
    case 'u': return v * 1e-6;
    case 'm': return v * 1e-3;
    case 'k': return v * 1e3;
    case 'M': return v * 1e6;
    default: return v;
  }
}

// The text after `label` in a row, up to the next blank.
std::string after(const std::string& row, const std::string& label) {
  const size_t at = row.find(label);
  if (at == std::string::npos) return "";
  const size_t from = at + label.size();
  return row.substr(from, row.find(' ', from) - from);
}

class LiveWindow : public testing::Test {
 protected:
  void start(const std::vector<std::string>& args) {
    std::string why;
    if (!view.start(args, &why)) GTEST_SKIP() << why;
  }
  // Waits until the strip's row `row` holds `text`.
  bool strip_shows(int row, const std::string& text, double timeout_s = 60) {
    return eventually([&] { return contains(strip_row(view.grab_window(), row), text); },
                      timeout_s, 0.25);
  }
  void click(int x, int y, int button) {
    testing_proc::xdotool({"mousemove", "--window", view.id(), std::to_string(x),
                           std::to_string(y), "click", std::to_string(button)});
  }
  WindowedViewer view;
};

TEST_F(LiveWindow, F1ShowsTheKeyHelpUntilTheNextKey) {
  start({"--sim"});
  ASSERT_TRUE(strip_shows(0, "press 0 to read the instrument, F1 for help"));
  const Image before = view.grab_window();
  view.type("F1");
  ASSERT_TRUE(eventually(
      [&] { return contains(read_text(view.grab_window(), 108, help_title_y(), 18), "Keys of the viewer"); },
      20));
  view.type("f");   // a key of the program's that does nothing: the help goes all the same
  ASSERT_TRUE(eventually(
      [&] { return !contains(read_text(view.grab_window(), 108, help_title_y(), 18), "Keys of"); }, 20));
  EXPECT_EQ(view.grab().rgb, testing_screen::picture_part(before).rgb);
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
}

TEST_F(LiveWindow, F5ReadsAgainAndAgainUntilF5) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("blocks.log");
  reliability::SimOnPty sim({"--log", log, "ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  start({"--port", sim.port()});
  ASSERT_TRUE(strip_shows(0, "press 0"));
  // 0 again while no block has gone out: under load a first key can be taken at the
  // Retry/Abort prompt (a missed wake-up answer on the pty), where it tries again.
  int polls = 0;
  ASSERT_TRUE(eventually(
      [&] {
        if (polls++ % 60 == 0) view.type("0");
        return reliability::lines_in(log) >= 1;
      },
      90));
  ASSERT_TRUE(strip_shows(0, "ready"));
  view.type("F5");
  ASSERT_TRUE(eventually([&] { return reliability::lines_in(log) >= 4; }, 60));
  EXPECT_TRUE(strip_shows(0, "continuous: "));
  view.type("F5");
  // The read in progress ends, and no other follows.
  ASSERT_TRUE(eventually(
      [&] {
        const std::string row = strip_row(view.grab_window(), 0);
        return contains(row, "ready") && !contains(row, "continuous");
      },
      60));
  const int reads = reliability::lines_in(log);
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
  EXPECT_EQ(reliability::lines_in(log), reads);
  const std::string blocks = testing_records::read_text_file(log);
  size_t at = 0;
  for (int i = 0; i < reads; ++i, at = blocks.find('\n', at) + 1)
    EXPECT_EQ(blocks.substr(at, 4), "CH1 ") << "block " << i;   // the reads of W and nothing else
}

// An instrument that stops answering in the middle of a read (its CH1? reply lost, the line
// open): after 5 s of silence the strip and the title say so, with the seconds; a key stops
// the wait, and both say what the program does again (it waits for a key).
TEST_F(LiveWindow, ASilentInstrumentIsSaidInTheStripAndTheTitle) {
  testing_pc::ScratchDir dir;
  const std::string scenario = dir.file("mute.scn");
  {
    std::FILE* f = std::fopen(scenario.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ch2.on = off\nch3.on = off\nch4.on = off\nfault.drop_at = CH1?\nfault.drop_ms = 600000\n", f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  start({"--sim", "--scenario", scenario});
  ASSERT_TRUE(strip_shows(0, "press 0"));
  const auto title = [&] {
    const std::string t = testing_proc::xdotool({"getwindowname", view.id()}).out;
    return t.substr(0, t.find('\n'));
  };
  view.type("5");
  const std::string silent = "the instrument has sent nothing for ";
  ASSERT_TRUE(eventually([&] { return contains(title(), silent); }, 60, 0.1)) << title();
  EXPECT_EQ(title().rfind("tdsview - " + silent, 0), 0u) << title();
  EXPECT_NE(title().find(" s; any key stops"), std::string::npos) << title();
  EXPECT_TRUE(strip_shows(0, silent));
  EXPECT_TRUE(contains(strip_row(view.grab_window(), 0), "any key stops"));
  // The seconds go on.
  ASSERT_TRUE(eventually([&] { return contains(title(), silent + "7 s"); }, 60, 0.1)) << title();
  view.type("space");
  ASSERT_TRUE(eventually(
      [&] { return title() == "tdsview - TDS 2024, serial 0, CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04"; },
      60, 0.1))
      << title();
  EXPECT_TRUE(strip_shows(0, "ready"));
  EXPECT_FALSE(contains(strip_row(view.grab_window(), 0), silent));
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
}

// F12 saves a read once: the one --save saved already is not saved again.
TEST_F(LiveWindow, F12SavesTheLastReadAndTheStripNamesTheFile) {
  testing_pc::ScratchDir dir;
  start({"--sim", "--save", dir.path()});
  ASSERT_TRUE(strip_shows(0, "press 0"));
  view.type("F12");   // nothing read yet
  ASSERT_TRUE(strip_shows(1, "nothing read yet"));
  view.type("0");
  ASSERT_TRUE(eventually([&] { return saves_in(dir.path()).pngs.size() == 1; }, 60));
  ASSERT_TRUE(strip_shows(0, "ready"));
  // The strip names the screen's file, its directory shortened at the front when long.
  const std::string name = saves_in(dir.path()).pngs.back();
  ASSERT_TRUE(strip_shows(1, name)) << strip_row(view.grab_window(), 1);
  EXPECT_TRUE(contains(strip_row(view.grab_window(), 1), "saved ")) << strip_row(view.grab_window(), 1);
  view.type("F12");
  ASSERT_TRUE(strip_shows(1, "saved already")) << strip_row(view.grab_window(), 1);
  const Saves s = saves_in(dir.path());
  EXPECT_EQ(s.pngs.size(), 1u);
  expect_whole_records(dir.path(), s, 4);
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
}

TEST_F(LiveWindow, MouseCursorsGiveTheTimeAndVoltsOfTheRecords) {
  testing_pc::ScratchDir dir;
  start({"--sim", "--save", dir.path()});
  ASSERT_TRUE(strip_shows(0, "press 0"));
  view.type("0");
  ASSERT_TRUE(eventually([&] { return saves_in(dir.path()).pngs.size() == 1; }, 60));
  ASSERT_TRUE(strip_shows(0, "ready"));
  // Layout 0: ten samples a column from x = 12. A is dragged from column 40 to column 62.
  testing_proc::xdotool({"mousemove", "--window", view.id(), "52", "100", "mousedown", "1"});
  testing_proc::xdotool({"mousemove", "--window", view.id(), "74", "100", "mouseup", "1"});
  click(137, 100, 3);
  // Times from the trigger point (sample 1250 of this record), as the CSV's time_s.
  ASSERT_TRUE(strip_shows(2, "A -1.260ms")) << strip_row(view.grab_window(), 2);
  ASSERT_TRUE(strip_shows(2, "B 0s")) << strip_row(view.grab_window(), 2);
  // With Shift, the left button places voltage cursor V1: row 108 is 25 levels above the
  // centre line of layout 0 (row 133).
  testing_proc::xdotool({"mousemove", "--window", view.id(), "100", "108", "keydown", "shift",
                         "click", "1", "keyup", "shift"});
  ASSERT_TRUE(strip_shows(3, "V1 ")) << strip_row(view.grab_window(), 3);
  // F6 twice: the page between channels, which gives the volts at the time cursors.
  view.type("F6");
  view.type("F6");
  ASSERT_TRUE(strip_shows(4, "at A")) << strip_row(view.grab_window(), 4);
  const Image img = view.grab_window();
  const std::string cursors = strip_row(img, 2);

  const Saves s = saves_in(dir.path());
  const auto ch1 = testing_records::parse_record_csv(
      testing_records::read_text_file(dir.path() + "/" + s.csvs.front()));
  ASSERT_EQ(ch1.rows.size(), 2500u);
  EXPECT_NEAR(number_of(after(cursors, "A ")), std::stod(ch1.rows[620][1]), 1e-9) << cursors;
  EXPECT_NEAR(number_of(after(cursors, "B ")), std::stod(ch1.rows[1250][1]), 1e-9) << cursors;
  const double dt = *ch1.number("sample_interval_s") * (1250 - 620);
  EXPECT_NEAR(number_of(after(cursors, "dT ")), dt, dt * 0.0005) << cursors;
  EXPECT_NEAR(number_of(after(cursors, "1/dT ")), 1 / dt, 0.0005 / dt) << cursors;
  // CH1 is a 1 kHz sine: 630 samples of 2 us are 1.26 periods.
  EXPECT_NEAR(dt, 1.26e-3, 1e-9);
  const std::string volts = strip_row(img, 3);
  const double v1 = (25 - *ch1.number("ground_level")) * *ch1.number("volts_per_div") / 25;
  EXPECT_NEAR(number_of(after(volts, "V1 ")), v1, 0.006 * std::fabs(v1)) << volts;
  const double va = std::stod(ch1.rows[620][3]), vb = std::stod(ch1.rows[1250][3]);
  const std::string row = strip_row(img, 5);
  ASSERT_EQ(row.substr(0, 3), "CH1") << row;
  // Columns of the page: at A from cell 24, at B from 34, B-A from 44.
  EXPECT_NEAR(number_of(row.substr(24, 10)), va, 0.006 * std::fabs(va) + 1e-9) << row;
  EXPECT_NEAR(number_of(row.substr(34, 10)), vb, 0.006 * std::fabs(vb) + 1e-9) << row;
  EXPECT_NEAR(number_of(row.substr(44, 10)), vb - va, 0.006 * std::fabs(vb - va) + 0.006 * (std::fabs(va) + std::fabs(vb)) + 1e-9) << row;
  // The keys move the cursor F8 selects: B, five columns of ten samples back with ",",
  // "<" (ten columns) and "." (one on): 1250 - 10 x 10 = 1150.
  view.type("F8");
  view.type("comma");
  view.type("less");
  view.type("period");
  ASSERT_TRUE(strip_shows(2, ">B -200.0us")) << strip_row(view.grab_window(), 2);
  // The cursors are the host's, drawn over the picture: the system's picture saved with
  // the read has nothing in cursor A's column where the window shows its dashes.
  Image saved;
  ASSERT_TRUE(testing_screen::load_png(dir.path() + "/" + s.pngs.front(), &saved));
  const Image shown = view.grab();
  int dashes = 0, in_saved = 0;
  for (int y = 8; y <= 258; ++y) {
    dashes += shown.at(74, y) == 0xFFFFFFu;
    in_saved += saved.at(74, y) == 0xFFFFFFu;
  }
  EXPECT_GT(dashes, 150);
  EXPECT_EQ(in_saved, 0);
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
}

}  // namespace
