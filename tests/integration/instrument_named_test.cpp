// The instrument itself against tdssim on a pty: its identity in every saved file, the
// window's title and the strip (a two-channel model said as such, an instrument that does
// not answer saved as unknown), the front panel locked while a logger runs and unlocked at
// its end and after SIGTERM, and its own measurement beside the viewer's, flagged where the
// two must differ.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "integration/reliability_viewer.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/recorded_commands.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"

namespace {

using reliability::eventually;
using testing_records::read_text_file;
using testing_records::sorted_names;

constexpr int kStripTop = 480 + 3;
constexpr int kStripRow = 10;

std::string strip_row(const testing_screen::Image& img, int row) {
  return testing_screen::read_text(img, 0, kStripTop + kStripRow * row, 80);
}

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// The files in `dir` whose names end with `tail`.
std::vector<std::string> files_ending(const std::string& dir, const std::string& tail) {
  std::vector<std::string> out;
  for (const std::string& n : sorted_names(dir))
    if (n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(dir + "/" + n);
  return out;
}

// An entry of a session file, as Python's zipfile reads it.
std::string zip_entry(const std::string& archive, const std::string& entry) {
  testing_proc::Options o;
  o.timeout_s = 60;
  return testing_proc::run({"/usr/bin/python3", "-c",
                            "import sys, zipfile; "
                            "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())",
                            archive, entry},
                           o)
      .out;
}

// Asks tdssim one query on its pty, as a second program that opens the line after the viewer
// has gone: its wake-up answer first, then the reply line.
std::string ask_tdssim(const std::string& pty, const std::string& query) {
  const int fd = open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return "cannot open " + pty;
  struct termios t {};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, B19200);
  cfsetospeed(&t, B19200);
  tcsetattr(fd, TCSANOW, &t);
  std::string got;
  const auto read_until = [&](size_t lines) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      size_t ends = 0;
      for (char c : got) ends += c == '\r';
      if (ends >= lines) return;
      struct pollfd p {fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
    }
  };
  read_until(1);   // "DCL", NUL, CR
  const std::string line = query + "\r";
  if (::write(fd, line.data(), line.size()) != ssize_t(line.size())) got += "(not sent)";
  read_until(2);
  close(fd);
  const size_t first = got.find('\r');
  return first == std::string::npos ? got : got.substr(first + 1, got.size() - first - 2);
}

const std::vector<std::string> kTds2014b = {"identity.model=TDS 2014B", "identity.serial=C012345",
                                            "identity.firmware=CF:91.1CT FV:v22.11"};

TEST(InstrumentNamed, InEveryFileTheTitleAndTheStrip) {
  testing_pc::ScratchDir dir;
  std::vector<std::string> sim_args = kTds2014b;
  sim_args.insert(sim_args.end(), {"ch3.on=off", "ch4.on=off"});
  reliability::SimOnPty sim(sim_args);
  ASSERT_FALSE(sim.pty().empty());
  reliability::WindowedViewer view;
  std::string why;
  if (!view.start({"--port", sim.pty(), "--save", dir.path(), "--save-format", "all"}, &why))
    GTEST_SKIP() << why;
  const auto title = [&] {
    const std::string t = testing_proc::xdotool({"getwindowname", view.id()}).out;
    return t.substr(0, t.find('\n'));
  };
  ASSERT_TRUE(eventually([&] { return title() == "tdsview - TDS 2014B, serial C012345, CF:91.1CT FV:v22.11"; },
                         60, 0.1))
      << title() << view.stderr_text();
  view.type("0");
  ASSERT_TRUE(eventually([&] { return files_ending(dir.path(), ".sr").size() == 1; }, 90, 0.1))
      << view.stderr_text();
  ASSERT_TRUE(eventually([&] { return contains(strip_row(view.grab_window(), 0), "TDS 2014B s/n C012345 FV:v22.11"); },
                         30, 0.1))
      << strip_row(view.grab_window(), 0);
  EXPECT_EQ(view.type_until_exit("Escape", 20, 1).exit_code, 0) << view.stderr_text();

  const std::vector<std::string> channels = files_ending(dir.path(), "-CH1.csv");
  ASSERT_EQ(channels.size(), 1u);
  for (const std::string& file : {channels[0], files_ending(dir.path(), "-CH2.csv")[0]}) {
    const auto csv = testing_records::parse_record_csv(read_text_file(file));
    ASSERT_TRUE(csv.well_formed) << file;
    EXPECT_EQ(csv.fields.at("instrument"), "TDS 2014B") << file;
    EXPECT_EQ(csv.fields.at("serial_number"), "C012345") << file;
    EXPECT_EQ(csv.fields.at("firmware"), "CF:91.1CT FV:v22.11") << file;
  }
  const std::string stamp = channels[0].substr(0, channels[0].size() - 8);
  const std::string read = read_text_file(stamp + ".csv");
  for (const char* line : {"# instrument,TDS 2014B\n", "# serial_number,C012345\n",
                           "# firmware,CF:91.1CT FV:v22.11\n"})
    EXPECT_TRUE(contains(read, line)) << line;
  const std::string metadata = zip_entry(stamp + ".sr", "metadata");
  EXPECT_TRUE(contains(metadata, "\n[instrument]\nmodel=TDS 2014B\nserial=C012345\n"
                                 "firmware=CF:91.1CT FV:v22.11\n"))
      << metadata;
  EXPECT_TRUE(contains(zip_entry(stamp + ".sr", "tdsview-read"), "# instrument,TDS 2014B\n"));

  // Shown again and saved again, the read names the instrument that sent it, not the
  // simulated one that serves it.
  const std::string again = dir.file("again");
  const reliability::Result r =
      reliability::run_headless({"--open", stamp, "--save", again, "--keys", "idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> saved_again = files_ending(again, "-CH1.csv");
  ASSERT_EQ(saved_again.size(), 1u);
  const auto csv = testing_records::parse_record_csv(read_text_file(saved_again[0]));
  EXPECT_EQ(csv.fields.at("instrument"), "TDS 2014B");
  EXPECT_EQ(csv.fields.at("serial_number"), "C012345");
}

// A model of the family with two channels: said on stderr, its channels read and saved as
// the instrument's, and its key for CH3 finding, as for a channel the instrument does not
// display, that the channel is off: SEL? asked, and nothing of CH3.
TEST(InstrumentNamed, ATwoChannelModelIsSaidAndItsCh3KeyFindsTheChannelOff) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({"identity.model=TDS 2002"});
  ASSERT_FALSE(sim.pty().empty());
  const std::string rec = dir.file("line.rec"), saved = dir.file("saved");
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--save", saved, "--record", rec, "--keys", "0 idle 7 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "TDS 2002 has two channels: CH3 and CH4 are never displayed")) << r.err;
  EXPECT_EQ(files_ending(saved, "-CH1.csv").size(), 1u);
  EXPECT_EQ(files_ending(saved, "-CH2.csv").size(), 1u);
  EXPECT_TRUE(files_ending(saved, "-CH3.csv").empty());
  const auto csv = testing_records::parse_record_csv(read_text_file(files_ending(saved, "-CH2.csv")[0]));
  EXPECT_EQ(csv.fields.at("instrument"), "TDS 2002");
  const std::vector<std::string> sent = testing_records::commands_sent(rec);
  const auto last_sel = std::find(sent.rbegin(), sent.rend(), "SEL?");
  ASSERT_NE(last_sel, sent.rend());
  // Key 7's SEL? and then no block: nothing of CH3 is asked at all.
  EXPECT_EQ(std::find(sent.rbegin(), last_sel, "CURV?"), last_sel);
  for (const std::string& c : sent) EXPECT_EQ(c.find("CH3"), std::string::npos) << c;
}

// An instrument whose line carries nothing while the identity is asked: the reads go on,
// and their files say that the instrument is unknown, never a model it was not seen to be.
TEST(InstrumentNamed, AnInstrumentThatDoesNotAnswerIsSavedAsUnknown) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({"fault.drop_at=*IDN?", "fault.drop_ms=700", "ch2.on=off",
                             "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r =
      reliability::run_headless({"--port", sim.pty(), "--save", dir.path(), "--keys", "0 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "the instrument did not name itself")) << r.err;
  const std::vector<std::string> files = files_ending(dir.path(), "-CH1.csv");
  ASSERT_EQ(files.size(), 1u);
  const auto csv = testing_records::parse_record_csv(read_text_file(files[0]));
  ASSERT_TRUE(csv.well_formed);
  EXPECT_EQ(csv.fields.at("instrument"), "unknown");
  EXPECT_EQ(csv.fields.at("serial_number"), "");
  EXPECT_EQ(csv.rows.size(), 2500u);
}

// --lock: locked from the logger's start, unlocked at its end by its count and after
// SIGTERM; SIGKILL, which nothing survives, shows that the lock was held meanwhile.
TEST(FrontPanelLock, LockedWhileTheLoggerRunsAndUnlockedAtItsEndAndAfterSigterm) {
  struct Case {
    const char* name;
    int signal;            // 0: the run's own end (--repeat 1)
    const char* after;     // the lock as the instrument says it afterwards
  } cases[] = {{"its count", 0, ":LOCK NONE"},
               {"SIGTERM", SIGTERM, ":LOCK NONE"},
               {"SIGKILL", SIGKILL, ":LOCK ALL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_pc::ScratchDir dir;
    reliability::SimOnPty sim({"ch2.on=off", "ch3.on=off", "ch4.on=off"});
    ASSERT_FALSE(sim.pty().empty());
    const std::string rec = dir.file("line.rec"), err = dir.file("err");
    testing_proc::Options o = reliability::quiet_env(120);
    o.unset_env.push_back("DISPLAY");
    o.err_file = err;
    std::vector<std::string> argv = {TDSVIEW_BIN, "--headless", "--port", sim.pty(), "--lock",
                                     "--record", rec, "--repeat"};
    if (!c.signal) argv.push_back("1");
    testing_proc::Background logger(argv, o);
    if (c.signal) {
      // Locked, and its first read under way.
      ASSERT_TRUE(eventually([&] {
        const std::string text = read_text_file(rec);
        return contains(text, " tx LOCK ALL\\r") && contains(text, " tx CURV?");
      }, 60, 0.05)) << read_text_file(rec);
      kill(logger.pid(), c.signal);
    }
    const testing_proc::Result r = logger.wait(60);
    EXPECT_FALSE(r.timed_out);
    if (c.signal != SIGKILL) {
      EXPECT_EQ(r.exit_code, 0) << read_text_file(err);
      EXPECT_TRUE(contains(read_text_file(err), "the front panel is unlocked")) << read_text_file(err);
      EXPECT_TRUE(contains(read_text_file(rec), " tx UNLOCK ALL;:LOCK?\\r"));
    }
    EXPECT_TRUE(contains(read_text_file(rec), " tx LOCK ALL\\r"));
    EXPECT_EQ(ask_tdssim(sim.pty(), "LOCK?"), c.after);
  }
}

// The line lost under a locked logger: its end cannot unlock the panel, and says so.
TEST(FrontPanelLock, ALineLostAtTheEndIsSaidToLeaveThePanelLocked) {
  testing_pc::ScratchDir dir;
  auto sim = std::make_unique<reliability::SimOnPty>(
      std::vector<std::string>{"ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim->pty().empty());
  const std::string rec = dir.file("line.rec"), err = dir.file("err");
  testing_proc::Options o = reliability::quiet_env(120);
  o.unset_env.push_back("DISPLAY");
  o.err_file = err;
  testing_proc::Background logger(
      {TDSVIEW_BIN, "--headless", "--port", sim->pty(), "--lock", "--record", rec, "--repeat"}, o);
  ASSERT_TRUE(eventually([&] { return contains(read_text_file(rec), " tx CURV?"); }, 60, 0.05))
      << read_text_file(rec);
  sim.reset();   // the pty goes with it
  ASSERT_TRUE(eventually([&] { return contains(read_text_file(err), "Lost"); }, 60, 0.05))
      << read_text_file(err);
  kill(logger.pid(), SIGTERM);
  const testing_proc::Result r = logger.wait(60);
  EXPECT_FALSE(r.timed_out);
  EXPECT_TRUE(contains(read_text_file(err), "the front panel stays locked: the line is lost"))
      << read_text_file(err);
  EXPECT_FALSE(contains(read_text_file(rec), "UNLOCK"));
}

TEST(FrontPanelLock, OnlyForALoggerWhereTheHostSpeaks) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--sim", "--keys", "ESC", "--lock"},
        std::vector<std::string>{"--sim", "--repeat", "--free-run", "--lock"}}) {
    const reliability::Result r = reliability::run_headless(args);
    EXPECT_EQ(r.exit_code, 64) << r.err;
    EXPECT_TRUE(contains(r.err, "--lock")) << r.err;
  }
}

// Q beside the viewer's own measurement: CH1 is a sine of 8 V peak at 1 V a division, clipped
// at the screen's edge, so that its samples' maximum is the screen's top while the
// instrument measures its whole signal; its frequency, and CH2's maximum, agree.
TEST(SecondOpinion, ShownBesideTheViewersAndFlaggedWhereTheyDiffer) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({"ch1.amplitude=8", "ch1.position=0", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const std::string freq = dir.file("freq.png"), max = dir.file("max.png");
  // J on the statistics page steps its measurement from the frequency to the maximum.
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--keys",
       "0 idle Q idle view:" + freq + " J J J J J J J J J Q idle view:" + max + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "CH1 Freq: the viewer 1.000kHz, the instrument 1.000kHz (within")) << r.err;
  EXPECT_TRUE(contains(r.err, "CH1 Max: the viewer 5.080V, the instrument 8.000V: they differ by more "
                              "than its resolution explains"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "CH2 Max: the viewer 1.000V, the instrument 1.000V (within")) << r.err;
  const testing_screen::Image f = reliability::load_shot(freq), m = reliability::load_shot(max);
  EXPECT_TRUE(contains(strip_row(f, 5), "own 1.00kHz TDS 1.00kHz")) << strip_row(f, 5);
  EXPECT_FALSE(contains(strip_row(f, 5), "!")) << strip_row(f, 5);
  EXPECT_TRUE(contains(strip_row(m, 5), "own 5.08V TDS 8.00V!")) << strip_row(m, 5);
  EXPECT_TRUE(contains(strip_row(m, 6), "own 1.00V TDS 1.00V")) << strip_row(m, 6);
  EXPECT_FALSE(contains(strip_row(m, 6), "!")) << strip_row(m, 6);
}

}  // namespace
