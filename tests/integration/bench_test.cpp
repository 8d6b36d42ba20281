// The viewer at the bench, as a new user meets it: the window's size on a 1920 x 1080
// screen and when resized, the port list and the port chooser, the port remembered, what the
// Retry/Abort prompt says, view keys during continuous reads, the logger's lines, and the
// version and scenarios of the build tree.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/png_writer.h"
#include "integration/reliability_viewer.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using reliability::eventually;
using reliability::WindowedViewer;
using testing_proc::Options;
using testing_proc::Result;
using testing_screen::Image;
using testing_screen::read_text;

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

using testing_proc::run_viewer;
using testing_proc::run_virtual;

// Neither --headless nor a display: the options as given.
testing_proc::ViewerRun as_given() {
  testing_proc::ViewerRun how;
  how.headless = false;
  return how;
}

// A grab kept for people to look at, when TDS_SHOTS_DIR names a directory.
void keep(const Image& img, const std::string& name) {
  const char* dir = std::getenv("TDS_SHOTS_DIR");
  if (!dir || !*dir || img.width == 0) return;
  std::string why;
  EXPECT_TRUE(host::write_png_rgb(img.rgb.data(), img.width, img.height,
                                  std::string(dir) + "/" + name, &why))
      << why;
}

// Row `row` of the status strip in a grab of the window at scale 1.
std::string strip_row(const Image& img, int row) {
  if (img.width != 640 || img.height < 564) return "";
  return read_text(img, 0, 483 + 10 * row, 80);
}

std::string window_name(const WindowedViewer& v) {
  return testing_proc::xdotool({"getwindowname", v.id()}).out;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class BenchWindow : public testing::Test {
 protected:
  void start(const std::vector<std::string>& args, const std::string& screen = {},
             const std::vector<std::string>& env = {}) {
    std::string why;
    if (!view.start(args, &why, screen, env)) GTEST_SKIP() << why;
  }
  bool strip_shows(int row, const std::string& text, double timeout_s = 60) {
    return eventually([&] { return contains(strip_row(view.grab_window(), row), text); },
                      timeout_s, 0.25);
  }
  WindowedViewer view;
};

TEST_F(BenchWindow, OnA1920By1080ScreenTheWindowOpensLargeAndAResizedOneScales) {
  testing_pc::ScratchDir dir;
  const std::string shot = dir.file("picture.png");
  start({"--sim", "--keys", "idle 0 idle shot:" + shot}, "1920x1080");
  ASSERT_TRUE(eventually([&] { return access(shot.c_str(), R_OK) == 0; }, 60));
  Image big;
  ASSERT_TRUE(eventually([&] { return (big = view.grab_window()).width > 1200; }, 30))
      << big.width << " x " << big.height;
  EXPECT_LE(big.width, 1920);
  EXPECT_LE(big.height, 1080);
  EXPECT_GT(big.height, 1000);   // as high as the screen takes
  // The strip is scaled with the picture: as wide, and its rows as many times higher.
  EXPECT_EQ(big.width * 574 / 640, big.height) << big.width << " x " << big.height;
  keep(big, "window-1920x1080.png");

  // Resized: the picture fills what the strip leaves, its aspect kept, centred at the top
  // (the window's black around it). Where the picture is of one colour around a pixel, the
  // window shows that colour at the pixel's place.
  testing_proc::xdotool({"windowsize", view.id(), "1000", "700"});
  const Image want = reliability::load_shot(shot);
  ASSERT_EQ(want.width, 640);
  Image resized;
  const auto scaled = [&] {
    resized = view.grab_window();
    if (resized.width != 1000 || resized.height != 700) return false;
    int left = 0, right = 999;
    while (left < 999 && resized.at(left, 2) == 0) ++left;
    while (right > left && resized.at(right, 2) == 0) --right;
    const int pw = right - left + 1, ph = pw * 3 / 4;
    if (pw < 700 || pw > 1000) return false;   // not yet laid out for the new size
    int checked = 0;
    for (int y = 1; y < 479; y += 2)
      for (int x = 1; x < 639; x += 2) {
        bool uniform = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) uniform &= want.at(x + dx, y + dy) == want.at(x, y);
        if (!uniform) continue;
        ++checked;
        if (resized.at(left + (2 * x + 1) * pw / 1280, (2 * y + 1) * ph / 960) != want.at(x, y))
          return false;
      }
    return checked > 10000;
  };
  EXPECT_TRUE(eventually(scaled, 30)) << resized.width << " x " << resized.height;
  keep(resized, "window-resized-1000x700.png");
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
}

// A window run remembers only what was chosen in the window: a --scale given once, or the
// scale and save directory an earlier version wrote, do not size the next window; the size
// the user gave the window does.
TEST(RememberedWindow, AScaleOptionIsForItsRunAndTheWindowsOwnSizeIsKept) {
  testing_pc::ScratchDir dir;
  const std::string config = dir.file("config"), file = config + "/tdsview/settings";
  fs::create_directories(config + "/tdsview");
  write_file(file, "scale = 1\nsave_dir = " + dir.file("old") + "\n");
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config};
  const auto window_size = [&](WindowedViewer& v, int* w, int* h) {
    Image img;
    EXPECT_TRUE(eventually([&] { return (img = v.grab_window()).width > 0; }, 30));
    *w = img.width;
    *h = img.height;
  };
  std::string why;
  int w = 0, h = 0;
  {
    WindowedViewer v;
    if (!v.start({"--sim", "--scale", "1"}, &why, "1920x1080", env)) GTEST_SKIP() << why;
    window_size(v, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(v.type_until_exit("Escape", 20, 1).exit_code, 0) << v.stderr_text();
    const std::string err = v.stderr_text();
    EXPECT_TRUE(contains(err, "settings line 1: 'scale' is no longer remembered")) << err;
    EXPECT_TRUE(contains(err, "settings line 2: 'save_dir' is no longer remembered")) << err;
  }
  std::string settings = testing_records::read_text_file(file);
  EXPECT_FALSE(contains(settings, "scale")) << settings;
  EXPECT_FALSE(contains(settings, "save_dir")) << settings;
  {
    WindowedViewer v;
    ASSERT_TRUE(v.start({"--sim"}, &why, "1920x1080", env)) << why;
    window_size(v, &w, &h);
    EXPECT_GT(w, 1200) << w << " x " << h;
    EXPECT_GT(h, 1000) << w << " x " << h;
    EXPECT_TRUE(v.stderr_text().empty()) << v.stderr_text();
    // The user makes it smaller: that is kept.
    testing_proc::xdotool({"windowsize", v.id(), "1000", "700"});
    EXPECT_TRUE(eventually([&] {
      window_size(v, &w, &h);
      return w == 1000 && h == 700;
    }, 30)) << w << " x " << h;
    EXPECT_EQ(v.type_until_exit("Escape", 20, 1).exit_code, 0) << v.stderr_text();
  }
  settings = testing_records::read_text_file(file);
  EXPECT_TRUE(contains(settings, "window = 1000x700\n")) << settings;
  {
    WindowedViewer v;
    ASSERT_TRUE(v.start({"--sim"}, &why, "1920x1080", env)) << why;
    window_size(v, &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
    EXPECT_EQ(v.type_until_exit("Escape", 20, 1).exit_code, 0) << v.stderr_text();
  }
}

// The mouse on the magnify view: the wheel zooms about the pointer (the sample under it stays
// under it), the left button in the overview puts the magnify window's middle there. Cursor
// A, placed by a click, tells which sample is under the pointer.
TEST_F(BenchWindow, TheWheelZoomsTheMagnifyViewAboutThePointerAndTheOverviewMovesIt) {
  start({"--sim", "--keys", "idle 0 idle m"});
  const auto magnify_shows = [&](const std::string& label) {
    return eventually([&] { return read_text(view.grab(), 280, 268, 13) == "Magnify: " + label; },
                      60, 0.25);
  };
  ASSERT_TRUE(magnify_shows("x1  ")) << read_text(view.grab(), 280, 268, 13);
  const auto at = [&](int x, int y) {
    testing_proc::xdotool({"mousemove", "--window", view.id(), std::to_string(x), std::to_string(y)});
  };
  // Column 100 of the traces: sample 500 at x1, 1.5 ms before the trigger.
  at(112, 100);
  testing_proc::xdotool({"click", "1"});
  ASSERT_TRUE(strip_shows(2, "A -1.500ms")) << strip_row(view.grab_window(), 2);
  testing_proc::xdotool({"click", "4"});   // the wheel, one notch up
  ASSERT_TRUE(magnify_shows("x2.5")) << read_text(view.grab(), 280, 268, 13);
  ASSERT_TRUE(strip_shows(2, "A -1.500ms"));
  testing_proc::xdotool({"click", "1"});   // the same sample is under the pointer
  const std::string placed = strip_row(view.grab_window(), 2);
  EXPECT_TRUE(contains(placed, "A -1.500ms")) << placed;
  // The overview at sample 1500: the window's 1000 samples from 1000, its middle 1500 at the
  // traces' middle column.
  at(162, 300);
  testing_proc::xdotool({"mousedown", "1"});
  at(160, 300);
  at(162, 300);
  testing_proc::xdotool({"mouseup", "1"});
  at(262, 100);
  // The window moves by keys at the program's waits: click until the middle is 1500.
  EXPECT_TRUE(eventually([&] {
    testing_proc::xdotool({"click", "1"});
    return contains(strip_row(view.grab_window(), 2), "A 500.0us");
  }, 60, 0.5)) << strip_row(view.grab_window(), 2);
  EXPECT_EQ(view.type_until_exit("Escape", 20, 1).exit_code, 0) << view.stderr_text();
}

// F12's folder chosen in the window (Shift+F12): F12 saves there, and it is remembered.
TEST_F(BenchWindow, F12sFolderIsChosenInTheWindowAndRemembered) {
  testing_pc::ScratchDir dir;
  const std::string config = dir.file("config"), reads = dir.file("scope reads");
  start({"--sim", "--keys", "idle 0 idle"}, {},
        {"XDG_CONFIG_HOME=" + config, "HOME=" + dir.file("home")});
  ASSERT_TRUE(strip_shows(0, "ready", 90)) << view.stderr_text();
  view.type("shift+F12");
  ASSERT_TRUE(eventually([&] {
    return contains(read_text(view.grab(), 20, 220, 60), "The folder F12 saves into");
  }, 30)) << read_text(view.grab(), 20, 220, 60);
  testing_proc::xdotool({"key", "--repeat", "120", "BackSpace"});
  testing_proc::xdotool({"type", reads});   // with a blank, and letters that are view keys
  view.type("Return");
  ASSERT_TRUE(eventually([&] { return contains(view.stderr_text(), "F12 saves into " + reads); },
                         30)) << view.stderr_text();
  view.type("F12");
  ASSERT_TRUE(eventually([&] { return !testing_records::sorted_names(reads).empty(); }, 30))
      << view.stderr_text();
  EXPECT_EQ(view.type_until_exit("Escape", 20, 1).exit_code, 0) << view.stderr_text();
  const std::string settings = testing_records::read_text_file(config + "/tdsview/settings");
  EXPECT_TRUE(contains(settings, "save_now_dir = " + reads + "\n")) << settings;
}

// A /dev and a /sys of the test's own, with a USB adapter's by-id link to a device.
struct FakeDevices {
  explicit FakeDevices(const std::string& root) : root(root) {
    fs::create_directories(root + "/dev/serial/by-id");
    std::ofstream(root + "/dev/ttyUSB0").put('\n');
    chmod((root + "/dev/ttyUSB0").c_str(), 0660);
    fs::create_symlink("../../ttyUSB0", root + "/dev/serial/by-id/usb-Bench_Adapter_42-if00-port0");
  }
  ~FakeDevices() { fs::remove_all(root + "/dev"); }
  std::string root;
};

TEST(PortList, ListsTheAdapterByItsByIdNameWithTheDeviceBehindIt) {
  testing_pc::ScratchDir dir;
  FakeDevices devices(dir.path());
  testing_proc::ViewerRun o = as_given();
  o.env.push_back("TDSVIEW_DEVICE_ROOT=" + dir.path());
  const Result r = run_viewer({"--list-ports"}, o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, dir.path() + "/dev/serial/by-id/usb-Bench_Adapter_42-if00-port0 -> " +
                       dir.path() + "/dev/ttyUSB0  (USB serial adapter)\n");
}

TEST_F(BenchWindow, ThePortChosenAtThePromptIsUsedAndRememberedAndTheCommandLineWins) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({});
  ASSERT_FALSE(sim.pty().empty());
  // The adapter's by-id name leads to tdssim's pty; the port remembered cannot be opened.
  fs::create_directories(dir.path() + "/dev/serial/by-id");
  fs::create_symlink(sim.port(), dir.path() + "/dev/serial/by-id/usb-Bench_Adapter_42-if00-port0");
  const std::string config = dir.file("config");
  fs::create_directories(config + "/tdsview");
  write_file(config + "/tdsview/settings", "port = " + dir.file("gone") + "\n");
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config,
                                        "TDSVIEW_DEVICE_ROOT=" + dir.path()};
  start({}, {}, env);
  // The chooser comes up over the picture at the Retry/Abort prompt.
  Image chooser;
  const auto chooser_shown = [&] {
    chooser = view.grab_window();
    for (int y = 0; y < 480; ++y)
      if (contains(read_text(chooser, 20, y, 30), "Choose the instrument's port")) return true;
    return false;
  };
  ASSERT_TRUE(eventually(chooser_shown, 60)) << view.stderr_text();
  keep(chooser, "port-chooser.png");
  view.type("Return");   // the adapter comes first
  ASSERT_TRUE(strip_shows(0, "press 0")) << view.stderr_text();
  const std::string row = strip_row(view.grab_window(), 0);
  EXPECT_TRUE(contains(row, "Bench_Adapter_42-if00-port0")) << row;
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
  const std::string settings = testing_records::read_text_file(config + "/tdsview/settings");
  EXPECT_TRUE(contains(settings, "port = " + dir.path() +
                                     "/dev/serial/by-id/usb-Bench_Adapter_42-if00-port0\n"))
      << settings;

  // The next start takes it without asking.
  {
    WindowedViewer again;
    std::string why;
    ASSERT_TRUE(again.start({}, &why, {}, env)) << why;
    ASSERT_TRUE(eventually(
        [&] { return contains(strip_row(again.grab_window(), 0), "press 0"); }, 60))
        << again.stderr_text();
    // ESC again while it is taken by a wait (under load, the first can come mid-wait).
    EXPECT_EQ(again.type_until_exit("Escape", 20, 1).exit_code, 0) << again.stderr_text();
  }
  // --port wins over it.
  WindowedViewer given;
  std::string why;
  ASSERT_TRUE(given.start({"--port", dir.file("other")}, &why, {}, env)) << why;
  ASSERT_TRUE(eventually(
      [&] { return contains(given.stderr_text(), "Can't open " + dir.file("other")); }, 60))
      << given.stderr_text();
  EXPECT_FALSE(contains(given.stderr_text(), "usb-Bench_Adapter_42"));
  const Result gave_up = given.type_until_exit("a", 20, 1);
  EXPECT_EQ(gave_up.exit_code, 2) << given.stderr_text();
}

// The chooser at the prompt of a port that opens but does not answer: it says what the line
// brought there, offers the search of the line settings, and takes another port.
TEST_F(BenchWindow, APortThatOpensButDoesNotAnswerGetsTheChooserAtThePrompt) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty silent({"fault.silence=on"}), sim({});
  ASSERT_FALSE(silent.port().empty());
  ASSERT_FALSE(sim.pty().empty());
  fs::create_directories(dir.path() + "/dev/serial/by-id");
  fs::create_symlink(sim.port(), dir.path() + "/dev/serial/by-id/usb-Bench_Adapter_42-if00-port0");
  const std::string config = dir.file("config");
  fs::create_directories(config + "/tdsview");
  write_file(config + "/tdsview/settings", "port = " + silent.port() + "\n");
  start({}, {}, {"XDG_CONFIG_HOME=" + config, "TDSVIEW_DEVICE_ROOT=" + dir.path()});
  Image chooser;
  std::string text;
  const auto chooser_shown = [&] {
    chooser = view.grab_window();
    text.clear();
    for (int y = 0; y + 8 <= 480; ++y) text += read_text(chooser, 20, y, 76) + "\n";
    return contains(text, "Choose the instrument's port");
  };
  ASSERT_TRUE(eventually(chooser_shown, 90)) << view.stderr_text();
  keep(chooser, "port-chooser-silent.png");
  EXPECT_TRUE(contains(text, "no answer on " + silent.port() + ": nothing came back")) << text;
  EXPECT_TRUE(contains(text, "search the instrument's line settings on " + silent.port())) << text;
  EXPECT_TRUE(contains(text, "> " + dir.path() + "/dev/serial/by-")) << text;
  view.type("Return");
  ASSERT_TRUE(strip_shows(0, "press 0")) << view.stderr_text();
  EXPECT_TRUE(contains(strip_row(view.grab_window(), 0), "Bench_Adapter_42"));
  EXPECT_EQ(view.type_until_exit("Escape", 20, 1).exit_code, 0) << view.stderr_text();
}

// An instrument at the factory's line settings: characters come back but make no answer,
// so the chooser offers the search first, and taking it finds the instrument.
TEST_F(BenchWindow, TheChoosersSearchOfTheLineSettingsFindsAFactorySetInstrument) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty factory(
      {"--scenario", std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/factory.scn"});
  ASSERT_FALSE(factory.port().empty());
  fs::create_directories(dir.path() + "/dev");
  start({"--port", dir.file("dev/ttyUSB7")},
        {}, {"TDSVIEW_DEVICE_ROOT=" + dir.path()});
  // A --port that is not there gets the chooser too.
  std::string text;
  const auto shown = [&](WindowedViewer& v, const std::string& what) {
    return eventually([&] {
      const Image img = v.grab_window();
      text.clear();
      for (int y = 0; y + 8 <= 480; ++y) text += read_text(img, 20, y, 76) + "\n";
      return contains(text, what);
    }, 90);
  };
  ASSERT_TRUE(shown(view, "Choose the instrument's port")) << view.stderr_text();
  EXPECT_TRUE(contains(text, "Can't open " + dir.file("dev/ttyUSB7"))) << text;
  EXPECT_FALSE(contains(text, "search the instrument's line settings")) << text;
  view.type("Escape");
  EXPECT_EQ(view.type_until_exit("a", 20, 1).exit_code, 2);

  WindowedViewer again;
  const std::string config = dir.file("config");
  fs::create_directories(config + "/tdsview");
  write_file(config + "/tdsview/settings", "port = " + factory.port() + "\n");
  std::string why;
  ASSERT_TRUE(again.start({}, &why, {}, {"XDG_CONFIG_HOME=" + config,
                                         "TDSVIEW_DEVICE_ROOT=" + dir.path()}))
      << why;
  ASSERT_TRUE(shown(again, "> search the instrument's line settings on " + factory.port()))
      << text << again.stderr_text();
  EXPECT_TRUE(contains(text, "the likely cause")) << text;
  keep(again.grab_window(), "port-chooser-search.png");
  again.type("Return");
  ASSERT_TRUE(eventually(
      [&] { return contains(strip_row(again.grab_window(), 0), "press 0"); }, 120))
      << again.stderr_text();
  EXPECT_EQ(again.type_until_exit("Escape", 20, 1).exit_code, 0) << again.stderr_text();
}

TEST_F(BenchWindow, AtTheRetryAbortPromptTheFactorySpeedInstrumentPointsToSetupLink) {
  start({"--scenario", "factory"});
  ASSERT_TRUE(eventually([&] { return contains(window_name(view), "--setup-link"); }, 60))
      << window_name(view);
  EXPECT_TRUE(contains(window_name(view), "instrument not found: "));
  // The title changes at once; the strip comes with the next frame presented.
  Image prompt;
  EXPECT_TRUE(eventually([&] {
    prompt = view.grab_window();
    return contains(strip_row(prompt, 0), "simulated TDS2024  not found: ");
  }, 60)) << strip_row(prompt, 0);
  keep(prompt, "retry-abort-explained.png");
  EXPECT_TRUE(contains(strip_row(prompt, 0), "framing errors: try --setup-link"));
  view.type("a");
  EXPECT_EQ(view.wait_exit(20).exit_code, 2);
  const std::string err = view.stderr_text();
  EXPECT_TRUE(contains(err, "tdsview: the simulated instrument answered with ")) << err;
  EXPECT_TRUE(contains(err, "try --setup-link")) << err;
  EXPECT_FALSE(contains(err, "/dev/ttyS0")) << err;
}

TEST(RetryAbortPrompt, ARawTcpLineSaysItCarriesNoBreak) {
  const auto sim = testing_proc::start_sim({"--listen", "tcp:127.0.0.1:0", "fault.silence=on"});
  const std::string ready = sim->read_line(10);   // tcp:ADDRESS:PORT
  ASSERT_EQ(ready.rfind("tcp:", 0), 0u) << ready;
  const std::string port = "tcp://127.0.0.1:" + ready.substr(ready.rfind(':') + 1);
  const Result r = run_viewer({"--port", port, "--keys", "A"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "no answer on " + port + ": nothing came back")) << r.err;
  EXPECT_TRUE(contains(r.err, "a raw tcp:// line carries no break")) << r.err;
  EXPECT_TRUE(contains(r.err, "use rfc2217://127.0.0.1:")) << r.err;
}

// A server that takes connections (the kernel completes them) and never says a word: the
// Telnet negotiation waits its seconds for it.
class MuteServer {
 public:
  MuteServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~MuteServer() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(BenchWindow, ConnectingToAServerThatSaysNothingTakesEventsAndAKeyStopsIt) {
  MuteServer server;
  ASSERT_NE(server.port(), 0);
  start({"--port", "rfc2217://127.0.0.1:" + std::to_string(server.port())});
  view.type("f");   // while the window waits for the server's Telnet answer
  ASSERT_TRUE(eventually([&] { return contains(view.stderr_text(), "rfc2217://"); }, 30));
  const std::string err = view.stderr_text();
  EXPECT_TRUE(contains(err, ": connecting stopped by a key")) << err;
  EXPECT_FALSE(contains(err, "no RFC 2217")) << err;
  EXPECT_EQ(view.type_until_exit("a", 30, 1).exit_code, 2) << view.stderr_text();
}

TEST_F(BenchWindow, AViewKeyDuringAContinuousReadWaitsForItsEndAndTheNextPictureHasIt) {
  testing_pc::ScratchDir dir;
  const std::string out = dir.file("reads");
  start({"--sim", "--save", out});
  ASSERT_TRUE(strip_shows(0, "press 0"));
  view.type("0");
  ASSERT_TRUE(strip_shows(0, "ready", 90));
  view.type("F5");
  ASSERT_TRUE(strip_shows(0, "reading CH", 60));
  view.type("d");   // mid-read: layout 1 once the read is in
  // The strip says so while the read is still coming in.
  EXPECT_TRUE(eventually(
      [&] {
        const Image strip = view.grab_window();
        return contains(strip_row(strip, 1), "d acts after the read in progress") &&
               contains(strip_row(strip, 0), "reading CH");
      },
      30, 0.1));
  // Two more reads saved: the one D came in, and the next.
  const auto pngs = [&] {
    size_t n = 0;
    for (const std::string& name : testing_records::sorted_names(out))
      n += name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    return n;
  };
  ASSERT_TRUE(eventually([&] { return pngs() >= 3; }, 90));
  // The picture after the read D came in has layout 1: the panel title at the right.
  EXPECT_TRUE(eventually([&] { return read_text(view.grab(), 517, 8, 15) == "--- TDS2024 ---"; },
                         30));
  view.type("F5");
  // ESC may come in the middle of a read now, which it cuts short as it should: the records
  // looked at are those of the first three reads (the one before F5, the one D came in,
  // the one after).
  EXPECT_EQ(view.type_until_exit("Escape", 30, 1).exit_code, 0);
  std::vector<std::string> stamps;
  for (const std::string& name : testing_records::sorted_names(out))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
      stamps.push_back(name.substr(0, name.size() - 4));
  ASSERT_GE(stamps.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (int ch = 1; ch <= 4; ++ch) {
      const std::string name = stamps[i] + "-CH" + std::to_string(ch) + ".csv";
      const auto r =
          testing_records::parse_record_csv(testing_records::read_text_file(out + "/" + name));
      EXPECT_EQ(r.fields.count("points"), 0u) << name << " was cut short";
      EXPECT_EQ(r.rows.size(), 2500u) << name;
    }
  fs::remove_all(out);
}

TEST(DataLogger, OneLinePerReadOnStdoutAndIntervalSpacesTheirStarts) {
  testing_pc::ScratchDir dir;
  const std::string scenario = dir.file("one.scn");
  write_file(scenario, "ch2.on = off\nch3.on = off\nch4.on = off\n");
  const std::string out = dir.file("out"), rec = dir.file("line.rec");
  const Result r = run_virtual({"--scenario", scenario, "--repeat", "2", "--interval", "4",
                                "--save", out, "--record", rec});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(r.out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 2u) << r.out;
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(contains(lines[i], " read " + std::to_string(i + 1) + ": CH1, saved " + out + "/"))
        << lines[i];
    EXPECT_TRUE(contains(lines[i], "-CH1.csv " + out + "/")) << lines[i];
  }
  // The interval spaces the reads' keys, which the lines' stamps (each read's end, moved by
  // how long the read and its save took) cannot show: the line's recording does. Each key
  // is held while the acquisition is asked ("ACQ?"), so read 2's query comes after its key,
  // and the host's set-up, which goes out at the first key wait as read 1's key waits, came
  // just after read 1's key.
  std::vector<std::pair<double, std::string>> events;   // "0.248664 tx ACQ?\r"
  {
    std::ifstream in(rec);
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0])))
        events.emplace_back(std::stod(l), l.substr(l.find(' ') + 1));
  }
  std::vector<size_t> queries;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].second == "tx ACQ?\\r") queries.push_back(i);
  ASSERT_EQ(queries.size(), 2u) << testing_records::read_text_file(rec);
  size_t setup = 0;
  while (setup < events.size() && events[setup].second != "tx HEAD ON;VERB ON;:DAT INIT\\r") ++setup;
  ASSERT_LT(setup, queries[0]) << testing_records::read_text_file(rec);
  // The recording's times are microseconds, cut: a microsecond of slack for each.
  EXPECT_GE(events[queries[1]].first - events[setup].first, 4.0 - 2e-6);
  fs::remove_all(out);

  const Result plain = run_virtual({"--scenario", scenario, "--repeat", "1"});
  EXPECT_TRUE(contains(plain.out, ", not saved (no --save)")) << plain.out;
  unlink(scenario.c_str());
}

TEST(BuildTree, TheVersionIsTheProjectsAndScenarioNamesAreFound) {
  const Result v = run_viewer({"--version"}, as_given());
  EXPECT_EQ(v.out, "tdsview " TDS_VERSION "\n");
  testing_pc::ScratchDir dir;
  const Result r = run_virtual({"--scenario", "default", "--keys",
                                "idle 5 idle shot:" + dir.file("s.png") + " ESC"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(reliability::load_shot(dir.file("s.png")).width, 640);
}

}  // namespace
