// What the person asks of the instrument itself, against tdssim on a pty: each setting of the
// control panel sent, read back and shown as the instrument took it, and kept by the
// instrument (asked again on the pty once the viewer has gone); an out-of-range setting's
// error on message line 0, in the strip and in the panel; Run/Stop and Single with the state
// the instrument reports; and a run that never opens the panel sends nothing of it, with
// the panel's keys never reaching the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/recorded_commands.h"
#include "support/scratch_dir.h"

namespace {

using reliability::Image;
using reliability::load_shot;
using testing_records::commands_sent;
using testing_screen::read_text;

// The rows of the strip and of the panel as a view: token writes them.
std::string strip_row(const Image& img, int row) { return read_text(img, 0, 483 + 10 * row, 80); }
std::string panel_row(const Image& img, int row) { return read_text(img, 310, 20 + 10 * row, 40); }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The instrument asked on its pty once the viewer has gone: tdssim serves one instrument to
// every opening of it.
class InstrumentPort {
 public:
  explicit InstrumentPort(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    struct termios t {};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    tcsetattr(fd_, TCSANOW, &t);
    line(5000);   // its wake-up on opening
  }
  ~InstrumentPort() { close(fd_); }
  InstrumentPort(const InstrumentPort&) = delete;
  InstrumentPort& operator=(const InstrumentPort&) = delete;
  bool open_ok() const { return fd_ >= 0; }

  std::string ask(const std::string& query) {
    const std::string out = query + "\r";
    if (::write(fd_, out.data(), out.size()) != ssize_t(out.size())) return "(not sent)";
    return line(5000);
  }

 private:
  // One line, up to its CR, or what came within `ms`.
  std::string line(int ms) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      struct pollfd p {fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char c;
      if (::read(fd_, &c, 1) != 1) continue;
      if (c == '\r') return got;
      got += c;
    }
    return got;
  }
  int fd_ = -1;
};

TEST(InstrumentControl, EachPanelSettingIsSentReadBackAndKeptByTheInstrument) {
  testing_pc::ScratchDir dir;
  const std::string view = dir.file("panel.png"), rec = dir.file("r.rec");
  reliability::SimOnPty sim({});
  ASSERT_FALSE(sim.pty().empty());
  // CH2 chosen, then one step on every row from Volts/div to Averages (Force trig left out).
  std::string keys = "K Down Down 2";
  for (int row = 3; row <= 17; ++row) keys += row == 15 ? " Down" : " Down Right";
  keys += " view:" + view + " K ESC";
  const reliability::Result r =
      reliability::run_headless({"--port", sim.port(), "--record", rec, "--keys", keys});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(contains(r.err, "instrument:")) << r.err;

  // Sent as the instrument's own steps, each once.
  const std::vector<std::string> expected = {
      "CH2:VOLTS 1.0000E+00",     "CH2:POSITION 4.0000E-01",   "CH2:COUPLING AC",
      "CH2:BANDWIDTH ON",         "CH2:INVERT ON",             "CH2:PROBE 100",
      "HOR:MAI:SCALE 1.0000E-03", "HOR:MAI:POSITION 5.0000E-04", "TRIG:MAI:EDGE:SOURCE CH2",
      "TRIG:MAI:LEVEL 2.2000E+00", "TRIG:MAI:EDGE:SLOPE FALL",  "TRIG:MAI:MODE NORMAL",
      "ACQ:MODE PEAKDETECT",      "ACQ:NUMAVG 64"};
  const std::vector<std::string> sent = commands_sent(rec);
  size_t at = 0;
  for (const std::string& c : sent)
    if (at < expected.size() && c == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << "sent in order up to " << (at < expected.size() ? expected[at] : "");

  // Shown as the instrument read them back.
  const Image img = load_shot(view);
  const std::pair<int, const char*> shown[] = {
      {3, "Volts/div     CH2 10V"},  {4, "Position      CH2 0.40 div"},
      {5, "Coupling      CH2 AC"},   {6, "BW limit      CH2 on"},
      {7, "Invert        CH2 on"},   {8, "Probe         CH2 100X"},
      {9, "Time/div      1ms"},      {10, "H position    500us"},
      {11, "Trig source   CH2"},     {12, "Trig level    2.2V"},
      {13, "Trig slope    falling"}, {14, "Trig mode     normal"},
      {16, "Acquire       peak detect"}, {17, "Averages      64"},
  };
  for (const auto& [row, text] : shown) EXPECT_TRUE(contains(panel_row(img, row), text)) << panel_row(img, row);
  // The picture is the program's last (none): the panel says it is from before the change,
  // below its rows (the setup's rows at their end included).
  bool before = false;
  for (int row = 19; row < 30; ++row)
    before = before || contains(read_text(img, 310, 20 + 10 * row, 40), "from before the change");
  EXPECT_TRUE(before);

  // Kept by the instrument, and the program's own queries follow.
  InstrumentPort port(sim.pty());
  ASSERT_TRUE(port.open_ok());
  EXPECT_EQ(port.ask("CH2?"), ":CH2:PROBE 1.0E2;CURRENTPROBE 1.0E2;SCALE 1.0E1;POSITION 4.0E-1;"
                              "COUPLING AC;BANDWIDTH ON;INVERT ON");
  EXPECT_EQ(port.ask("HOR:MAI?"), ":HORIZONTAL:MAIN:SCALE 1.0E-3;POSITION 5.0E-4");
  EXPECT_EQ(port.ask("TRIG:MAI:EDGE:SOU?;:TRIG:MAI:LEV?;:TRIG:MAI:EDGE:SLO?;:TRIG:MAI:MOD?"),
            ":TRIGGER:MAIN:EDGE:SOURCE CH2;:TRIGGER:MAIN:LEVEL 2.2E0;"
            ":TRIGGER:MAIN:EDGE:SLOPE FALL;:TRIGGER:MAIN:MODE NORMAL");
  EXPECT_EQ(port.ask("ACQ:MODE?;NUMAVG?"), ":ACQUIRE:MODE PEAKDETECT;:ACQUIRE:NUMAVG 64");
}

TEST(InstrumentControl, AnOutOfRangeSettingIsRefusedAndTheInstrumentsErrorShown) {
  testing_pc::ScratchDir dir;
  const std::string view = dir.file("error.png");
  reliability::SimOnPty sim({});
  ASSERT_FALSE(sim.pty().empty());
  // CH1 from 1 V a division up past 50 V, the instrument's last step with its 10X probe.
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--keys",
       "K Down Down Down Right Right Right Right Right Right view:" + view + " K ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "instrument: 222 Data out of range")) << r.err;
  const Image img = load_shot(view);
  EXPECT_TRUE(contains(read_text(img, 0, 432, 80), "instrument: 222 Data out of range"))
      << "message line 0: " << read_text(img, 0, 432, 80);
  EXPECT_TRUE(contains(strip_row(img, 1), "instrument: 222 Data out of range")) << strip_row(img, 1);
  EXPECT_TRUE(contains(panel_row(img, 3), "Volts/div     CH1 50V")) << panel_row(img, 3);
  bool in_panel = false;
  for (int row = 19; row < 28; ++row) in_panel = in_panel || contains(panel_row(img, row), "222 Data out of range");
  EXPECT_TRUE(in_panel);
  InstrumentPort port(sim.pty());
  EXPECT_EQ(port.ask("CH1:VOLTS?"), ":CH1:VOLTS 5.0E1");
}

TEST(InstrumentControl, RunStopAndSingleWithTheStateTheInstrumentReports) {
  testing_pc::ScratchDir dir;
  const std::string a = dir.file("a.png"), b = dir.file("b.png"), c = dir.file("c.png"),
                    d = dir.file("d.png");
  // A trigger that never comes: the instrument runs, waiting for it, until forced.
  reliability::SimOnPty sim({"trigger.mode=normal", "trigger.wait_ms=never"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--keys",
       "R view:" + a + " R view:" + b + " Y view:" + c +
           " K Up Up Up Up Up Up Up Up Enter K view:" + d + " ESC"});   // past the setup's four rows
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(strip_row(load_shot(a), 0), "instrument stopped")) << strip_row(load_shot(a), 0);
  EXPECT_TRUE(contains(strip_row(load_shot(b), 0), "instrument waiting for a trigger"))
      << strip_row(load_shot(b), 0);
  EXPECT_TRUE(contains(strip_row(load_shot(c), 0), "instrument waiting for a trigger, single"))
      << strip_row(load_shot(c), 0);
  // Forced, the single sequence ends.
  EXPECT_TRUE(contains(strip_row(load_shot(d), 0), "instrument stopped")) << strip_row(load_shot(d), 0);
  InstrumentPort port(sim.pty());
  EXPECT_EQ(port.ask("ACQ:STATE?;STOPAFTER?"), ":ACQUIRE:STATE 0;:ACQUIRE:STOPAFTER SEQUENCE");
}

// Under continuous reads a read key is pressed at every key wait: a setting goes before it,
// and the reads that follow show it.
TEST(InstrumentControl, ASettingGoesBetweenContinuousReads) {
  testing_pc::ScratchDir dir;
  const std::string view = dir.file("f5.png"), rec = dir.file("r.rec");
  reliability::SimOnPty sim({"ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--record", rec, "--keys",
       "F5 K DOWN DOWN DOWN LEFT view:" + view + " K F5 idle ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(panel_row(load_shot(view), 3), "Volts/div     CH1 500mV"))
      << panel_row(load_shot(view), 3);
  const std::vector<std::string> sent = commands_sent(rec);
  const auto set = std::find(sent.begin(), sent.end(), "CH1:VOLTS 5.0000E-01");
  ASSERT_NE(set, sent.end());
  EXPECT_NE(std::find(sent.begin(), set, "CURV?"), set) << "a read before the change";
  InstrumentPort port(sim.pty());
  EXPECT_EQ(port.ask("CH1:VOLTS?"), ":CH1:VOLTS 5.0E-1");
}

TEST(InstrumentControl, APanelNeverOpenedSendsNothingAndItsKeysNeverReachTheProgram) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("r.rec"), before = dir.file("before.png"),
                    open = dir.file("open.png"), after = dir.file("after.png");
  reliability::SimOnPty sim({"ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result plain = reliability::run_headless(
      {"--port", sim.port(), "--record", rec, "--keys", "idle 5 idle 0 idle ESC"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  for (const std::string& c : commands_sent(rec))
    EXPECT_FALSE(contains(c, "TRIG:STATE") || contains(c, "ALLEV") || contains(c, "AUTOSET") ||
                 contains(c, "CH1?;") || contains(c, "STOPAFTER RUNSTOP;STATE RUN"))
        << c;
  // Open, the panel takes every key (5, 0 and W read nothing) and the program's picture
  // stays as it was.
  const std::string rec2 = dir.file("r2.rec");
  const reliability::Result panel = reliability::run_headless(
      {"--port", sim.port(), "--record", rec2, "--keys",
       "idle 5 idle shot:" + before + " K 5 0 W shot:" + open + " K shot:" + after + " ESC"});
  ASSERT_EQ(panel.exit_code, 0) << panel.err;
  size_t curves = 0;
  for (const std::string& c : commands_sent(rec2)) curves += c == "CURV?";
  EXPECT_EQ(curves, 1u) << "the read of 5 before the panel alone";
  const Image a = load_shot(before), b = load_shot(open), c = load_shot(after);
  EXPECT_TRUE(a.rgb == b.rgb && b.rgb == c.rgb) << "the program's picture is the same throughout";
}

}  // namespace

namespace {

// In the window: R stops the instrument and the strip says so; K opens the panel, which takes
// the arrows and the digits (the program reads nothing), shows the instrument's answer to a
// step, and K closes it.
TEST(InstrumentControlWindow, RunStopAndThePanelInTheWindow) {
  reliability::WindowedViewer view;
  std::string why;
  if (!view.start({"--sim"}, &why)) GTEST_SKIP() << why;
  auto window_row = [&](int x, int y) { return read_text(view.grab_window(), x, y, 40); };
  ASSERT_TRUE(reliability::eventually(
      [&] { return contains(strip_row(view.grab_window(), 0), "press 0"); }, 90, 0.25))
      << view.stderr_text();
  view.type("r");
  EXPECT_TRUE(reliability::eventually(
      [&] { return contains(strip_row(view.grab_window(), 0), "instrument stopped"); }, 30, 0.25))
      << strip_row(view.grab_window(), 0);
  view.type("k");
  ASSERT_TRUE(reliability::eventually(
      [&] { return contains(window_row(310, 10), "Instrument control"); }, 30, 0.25))
      << window_row(310, 10);
  for (const char* key : {"Down", "Down", "Down", "Right", "5"}) view.type(key);
  EXPECT_TRUE(reliability::eventually(
      [&] { return contains(window_row(310, 20 + 10 * 3), "Volts/div     CH1 2V"); }, 30, 0.25))
      << window_row(310, 20 + 10 * 3);
  view.type("k");
  EXPECT_TRUE(reliability::eventually(
      [&] { return !contains(window_row(310, 10), "Instrument control"); }, 30, 0.25));
  // The 5 typed in the panel was the panel's: no read came.
  EXPECT_TRUE(contains(strip_row(view.grab_window(), 0), "press 0")) << strip_row(view.grab_window(), 0);
  EXPECT_EQ(view.type_until_exit("Escape", 20, 1).exit_code, 0) << view.stderr_text();
}

}  // namespace
