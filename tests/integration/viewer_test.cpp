// The built viewer as a user runs it: headless with key scripts, against the built-in
// simulated instrument, against tdssim on a pty and against a device that is not there, and
// in a real window under Xvfb with keys typed by xdotool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/programs.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/x_server.h"
#include "support/xdotool.h"

namespace {

using testing_proc::Options;
using testing_proc::Result;
using testing_screen::Image;
using testing_screen::read_text;

// Headless, in real time: a run of the simulated instrument goes through virtual().
Result viewer(const std::vector<std::string>& args) {
  testing_proc::ViewerRun how;
  how.timeout_s = 60;
  return testing_proc::run_viewer(args, how);
}

Result virtual_viewer(const std::vector<std::string>& args) {
  return testing_proc::run_virtual(args, 60);
}

Image shot(const std::string& path) {
  Image img;
  std::string why;
  EXPECT_TRUE(testing_screen::load_png(path, &img, &why)) << path << ": " << why;
  return img;
}

// The 80 cells of message line k (0 to 2).
std::string message_line(const Image& img, int k) {
  return img.width == 640 ? read_text(img, 0, 432 + 16 * k, 80) : "";
}

TEST(Viewer, FindsTheSimulatedInstrumentAndEndsWithEsc) {
  testing_pc::ScratchDir dir;
  Result r = virtual_viewer({"--sim", "--keys", "idle shot:" + dir.file("s.png") + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Image img = shot(dir.file("s.png"));
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 480);
  EXPECT_EQ(read_text(img, 267, 8, 15), "--- TDS2024 ---");
  EXPECT_EQ(read_text(img, 267, 24, 13), " v2.00  Vomo.");
  EXPECT_EQ(img.at(0, 0), 0x0000AAu);      // blue background
  EXPECT_EQ(img.at(100, 100), 0x000000u);  // black plane
}

TEST(Viewer, ReadsAChannelAndTheWholeSelection) {
  testing_pc::ScratchDir dir;
  Result r = virtual_viewer({"--sim", "--keys",
                             "idle 5 idle shot:" + dir.file("ch1.png") + " 0 idle shot:" +
                                 dir.file("all.png") + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Image one = shot(dir.file("ch1.png"));
  EXPECT_EQ(read_text(one, 267, 56, 4), "CH1 ");
  Image all = shot(dir.file("all.png"));
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_EQ(read_text(all, 267, 56 + 16 * ch, 3), "CH" + std::to_string(ch + 1)) << ch;
  EXPECT_EQ(read_text(all, 267, 24, 7), "TimeDiv");
  EXPECT_EQ(read_text(all, 267, 120, 4), "Trig");
}

TEST(Viewer, AMissingDeviceIsReportedAndAbortEndsWithTwo) {
  testing_pc::ScratchDir dir;
  // A long path, as /dev/serial/by-id/ gives them: the reason must still show.
  std::string missing = dir.file("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  Result r = viewer({"--port", missing, "--keys",
                     "wait:1000 shot:" + dir.file("a.png") + " a"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  Image img = shot(dir.file("a.png"));
  EXPECT_NE(message_line(img, 0).find("No such file or directory"), std::string::npos)
      << message_line(img, 0);
  EXPECT_NE(message_line(img, 2).find(" # can't found TDS_2024 !!!  ( 'R'etry / 'A'bort ) "),
            std::string::npos)
      << message_line(img, 2);
}

// The negotiation's probes are echoed on line 1 as the PC shows them: each line end a glyph,
// the CR a note. Nothing answers, so its prompt waits with the echoes still there.
TEST(Viewer, CommandEchoesShowTheirLineEnds) {
  testing_pc::ScratchDir dir;
  Result r = virtual_viewer({"--scenario", std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/silent.scn",
                             "--setup-link", "--keys", "shot:" + dir.file("echo.png") + " A A"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  Image img = shot(dir.file("echo.png"));
  EXPECT_NE(message_line(img, 0).find("# Can't found TDS2024 ! (Hit any key) #"),
            std::string::npos)
      << message_line(img, 0);
  const std::string line1 = message_line(img, 1);
  EXPECT_NE(line1.find("RS232:BAUD?\r"), std::string::npos) << line1;
}

TEST(Viewer, AnyOtherKeyAtThePromptTriesAgain) {
  testing_pc::ScratchDir dir;
  Result r = viewer({"--port", dir.file("none"), "--keys", "wait:800 r wait:800 A"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
}

TEST(Viewer, FindsTdssimOnAPty) {
  testing_proc::SimOnPty sim({});
  ASSERT_FALSE(sim.port().empty()) << "tdssim printed no pty path";
  testing_pc::ScratchDir dir;
  Result r = viewer({"--port", sim.port(), "--keys",
                     "idle 6 idle shot:" + dir.file("p.png") + " ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Image img = shot(dir.file("p.png"));
  EXPECT_EQ(read_text(img, 267, 72, 3), "CH2");
}

TEST(CommandLine, BadTokensAndOptionsExitWith64NamingThem) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--headless", "--sim", "--keys", "5 BOGUS"}, "BOGUS"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"--scale"}, "--scale"},
      {{"--sim", "--port", "/dev/null"}, "--port"},
  };
  testing_proc::ViewerRun as_given;   // neither --headless nor a display added
  as_given.headless = false;
  for (const Case& c : cases) {
    Result r = testing_proc::run_viewer(c.args, as_given);
    EXPECT_EQ(r.exit_code, 64) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
}

TEST(CommandLine, WithoutADisplayTheWindowCannotOpen) {
  testing_proc::ViewerRun no_display;
  no_display.headless = false;
  Result r = testing_proc::run_viewer({"--sim"}, no_display);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.rfind("Graphics error: ", 0), 0u) << r.out;
}

testing_proc::ViewerRun in_window() {
  testing_proc::ViewerRun how;
  how.headless = false;
  how.display = true;
  return how;
}

// The real window under Xvfb, keys typed with xdotool.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no xdotool";
    std::string why;
    if (!x_.start(&why)) GTEST_SKIP() << why;
  }
  Result xdotool(const std::vector<std::string>& args) { return testing_proc::xdotool(args); }
  // Waits for the viewer's window and gives it the keyboard focus.
  std::string find_window() {
    Result r = xdotool({"search", "--sync", "--name", "tdsview"});
    std::string id = r.out.substr(0, r.out.find('\n'));
    if (!id.empty()) xdotool({"windowfocus", "--sync", id});
    return id;
  }
  testing_pc::XServer x_;
};

TEST_F(Window, OpensOnTheBlueScreenAndEndsWithEsc) {
  testing_pc::ScratchDir dir;
  const auto view = testing_proc::start_viewer(
      {"--sim", "--scale", "1", "--keys", "idle shot:" + dir.file("w.png")}, in_window());
  std::string id = find_window();
  ASSERT_FALSE(id.empty());
  // The script's shot is taken once the instrument has been found and the line is quiet.
  for (int i = 0; i < 100 && access(dir.file("w.png").c_str(), R_OK) != 0; ++i) usleep(100000);
  Image img = shot(dir.file("w.png"));
  EXPECT_EQ(read_text(img, 267, 8, 15), "--- TDS2024 ---");
  // What the X server shows: the window's own pixels, the blue screen with its title.
  if (access("/usr/bin/import", X_OK) == 0) {
    std::string grab = dir.file("x.png");
    Options o2;
    o2.timeout_s = 20;
    Result g = testing_proc::run({"/usr/bin/import", "-window", id, grab}, o2);
    ASSERT_EQ(g.exit_code, 0) << g.err;
    Image seen = shot(grab);
    ASSERT_EQ(seen.width, 640);
    EXPECT_EQ(seen.at(0, 0), 0x0000AAu);
    EXPECT_EQ(read_text(seen, 267, 8, 15), "--- TDS2024 ---");
  }
  xdotool({"key", "Escape"});
  Result r = view->wait(20);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(Window, NothingAnsweringShowsThePromptAndAEndsWithTwo) {
  if (access("/usr/bin/import", X_OK) != 0) GTEST_SKIP() << "no import to see the prompt";
  testing_pc::ScratchDir dir;
  const auto view =
      testing_proc::start_viewer({"--port", dir.file("none"), "--scale", "1"}, in_window());
  const std::string id = find_window();
  ASSERT_FALSE(id.empty());
  // Five detection tries of one tick each, then the prompt: seen on the window's line 2.
  const std::string grab = dir.file("x.png");
  bool prompted = false;
  for (int i = 0; i < 600 && !prompted; ++i) {
    Options o2;
    o2.timeout_s = 20;
    if (testing_proc::run({"/usr/bin/import", "-window", id, grab}, o2).exit_code == 0) {
      Image img;
      std::string why;
      prompted = testing_screen::load_png(grab, &img, &why) &&
                 message_line(img, 2).find("can't found TDS_2024") != std::string::npos;
    }
    if (!prompted) usleep(100000);
  }
  ASSERT_TRUE(prompted) << "no Retry/Abort prompt";
  xdotool({"type", "a"});
  Result r = view->wait(20);
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
