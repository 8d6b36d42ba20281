// Running the built viewer against tdssim for the reliability tests: tdssim on a new pty,
// the viewer headless with a key script or in a window under Xvfb with keys typed by xdotool
// (the only keys that reach it while it waits for the instrument), the screen read back from
// the script's screenshots or from the X server, and the readout panel as text.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/programs.h"
#include "support/screen_text.h"
#include "support/x_server.h"
#include "support/xdotool.h"

namespace reliability {

using testing_proc::Options;
using testing_proc::Result;
using testing_screen::Image;

// The launcher's, under the names these tests have used.
using testing_proc::quiet_env;
using testing_proc::SimOnPty;

inline Result run_headless(const std::vector<std::string>& args, double timeout_s = 120) {
  testing_proc::ViewerRun how;
  how.timeout_s = timeout_s;
  return testing_proc::run_viewer(args, how);
}

// Writes at `path` a scenario with CH1 alone on, so that a read takes a second and a half;
// false when it cannot.
inline bool write_ch1_alone_scenario(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fputs("ch2.on = off\nch3.on = off\nch4.on = off\n", f);
  return std::fclose(f) == 0;
}

inline Image load_shot(const std::string& path) {
  Image img;
  std::string why;
  EXPECT_TRUE(testing_screen::load_png(path, &img, &why)) << path << ": " << why;
  return img;
}

// The readout panel right of the graticule (layout 0): time per division, trigger position,
// the four channels' volts per division, trigger source and level, and the values of the
// settings table (probe, coupling, bandwidth limit, invert), one text per row.
struct Panel {
  std::vector<std::string> rows;
  static Panel of(const Image& img) {
    Panel p;
    if (img.width != 640 || img.height != 480) return p;
    for (int y : {24, 40, 56, 72, 88, 104, 120, 151, 182, 213, 244})
      p.rows.push_back(testing_screen::read_text(img, 267, y, 15));
    return p;
  }
  std::string text() const {
    std::string s;
    for (const std::string& r : rows) s += "[" + r + "]\n";
    return s;
  }
};

// Message line k (0 to 2) as 80 cells; line 3 is the last 14 cells of line 0's row.
inline std::string message_line(const Image& img, int k) {
  if (img.width != 640) return "";
  return testing_screen::read_text(img, 0, 432 + 16 * k, 80);
}

// Calls `done` every `every_s` seconds until it is true or `timeout_s` have passed.
template <typename F>
bool eventually(F done, double timeout_s, double every_s = 0.25) {
  for (double t = 0; t < timeout_s; t += every_s) {
    if (done()) return true;
    usleep(static_cast<useconds_t>(every_s * 1e6));
  }
  return done();
}

inline int lines_in(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  int n = 0;
  for (int c; (c = std::fgetc(f)) != EOF;)
    if (c == '\n') ++n;
  std::fclose(f);
  return n;
}

// A command's end: its redraw clears the message lines, line 1 (the commands sent) above all.
inline bool messages_cleared(const Image& img) {
  return img.width == 640 && message_line(img, 1).find_first_not_of(' ') == std::string::npos;
}

// The viewer in a real window under Xvfb at scale 1.
class WindowedViewer {
 public:
  // False with the reason when there is no X server or xdotool. With a `screen` size
  // ("1920x1080") on an Xvfb of that screen, at the size the viewer chooses; otherwise at
  // scale 1. `env` is added to the viewer's environment.
  bool start(const std::vector<std::string>& args, std::string* why,
             const std::string& screen = {}, const std::vector<std::string>& env = {}) {
    if (access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/import", X_OK) != 0) {
      *why = "no xdotool or import";
      return false;
    }
    if (!x_.start(why, screen)) return false;
    std::vector<std::string> argv;
    if (screen.empty()) argv = {"--scale", "1"};
    argv.insert(argv.end(), args.begin(), args.end());
    char tmpl[] = "/tmp/tdsview_stderr_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    err_path_ = tmpl;
    testing_proc::ViewerRun how;
    how.headless = false;
    how.display = true;
    how.err_file = err_path_;
    how.env = env;
    proc_ = testing_proc::start_viewer(argv, how);
    Result r = testing_proc::xdotool({"search", "--sync", "--name", "tdsview"}, 30);
    window_ = r.out.substr(0, r.out.find('\n'));
    if (window_.empty()) {
      *why = "the viewer's window did not show";
      return false;
    }
    testing_proc::xdotool({"windowfocus", "--sync", window_}, 10);
    return true;
  }

  // Types one key (an X key name: x, Escape, 0) into the window.
  void type(const std::string& key) {
    testing_proc::xdotool({"windowfocus", "--sync", window_}, 10);
    testing_proc::xdotool({"key", key}, 10);
  }

  // What the window shows now.
  // The system's picture in the window (the status strip below it cut off).
  Image grab() { return testing_screen::picture_part(grab_window()); }
  // The whole window: picture and status strip.
  Image grab_window() {
    char tmpl[] = "/tmp/tdsview_grab_XXXXXX.png";
    const int fd = mkstemps(tmpl, 4);
    if (fd >= 0) close(fd);
    Options o;
    o.timeout_s = 20;
    testing_proc::run({"/usr/bin/import", "-window", window_, tmpl}, o);
    Image img = load_shot(tmpl);
    unlink(tmpl);
    return img;
  }

  const std::string& id() const { return window_; }
  pid_t pid() const { return proc_ ? proc_->pid() : -1; }
  // What the program has written to its standard error so far.
  std::string stderr_text() const {
    std::string text;
    if (FILE* f = std::fopen(err_path_.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  }
  ~WindowedViewer() {
    proc_.reset();
    if (!err_path_.empty()) unlink(err_path_.c_str());
  }
  // Waits up to timeout_s for the program to end by itself.
  Result wait_exit(double timeout_s) { return proc_->wait(timeout_s); }

  // True while the program has not ended (its exit is not yet collected).
  bool running() {
    if (!proc_ || proc_->pid() <= 0) return false;
    siginfo_t info{};
    info.si_pid = 0;
    return waitid(P_PID, static_cast<id_t>(proc_->pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
               0 &&
           info.si_pid == 0;
  }

  // Types `key` every `every_s` seconds until the program ends, at most `tries` times; its
  // result (timed out when it did not end).
  Result type_until_exit(const std::string& key, int tries, double every_s) {
    for (int i = 0; i < tries && running(); ++i) {
      type(key);
      for (int k = 0; k < 10 && running(); ++k) usleep(static_cast<useconds_t>(every_s * 1e5));
    }
    return proc_->wait(running() ? 0.5 : 5);
  }

 private:
  testing_pc::XServer x_;
  std::unique_ptr<testing_proc::Background> proc_;
  std::string window_;
  std::string err_path_;
};

}  // namespace reliability
