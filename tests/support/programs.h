// The built programs as the integration tests start them: the one launcher of tdsview and
// tdssim. Every run is quiet about the developer's own setting (no TDSVIEW_PORT, no Wayland,
// no display unless it asks for a window, a settings folder of its own); a viewer headless
// on the simulated instrument can run in virtual time; tdssim on a pty gives the viewer a
// link to it as the port, gone when tdssim ends, so that a viewer that outlives its pty
// never opens the next pty of that number, another test's.
//
// Header only: TDSVIEW_BIN and TDSSIM_BIN are the integration test programs' own.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

#if !defined(TDSVIEW_BIN) || !defined(TDSSIM_BIN)
#error "programs.h is for the tests of the built programs (TDSVIEW_BIN, TDSSIM_BIN)"
#endif

namespace testing_proc {

// Options for any built program of the project: the developer's port and Wayland left out.
inline Options quiet_env(double timeout_s = 120) {
  Options o;
  o.unset_env = {"TDSVIEW_PORT", "WAYLAND_DISPLAY"};
  o.timeout_s = timeout_s;
  return o;
}

// How a test runs the viewer.
struct ViewerRun {
  double timeout_s = 120;
  // --headless put first; without it the program opens a window (or says it cannot).
  bool headless = true;
  // DISPLAY as the test has it (a window on the test's X server); removed otherwise.
  bool display = false;
  // On the virtual clock (TDSVIEW_VIRTUAL_TIME=1): the program's time jumps to its next
  // deadline whenever it waits, so that a run of the simulated instrument takes the time
  // its work takes, not the line's. Only with --sim (or --scenario, --open) and headless.
  bool virtual_time = false;
  std::vector<std::string> env;   // "NAME=value" more
  std::string home;               // HOME, when F12's default folder matters
  std::string err_file;           // a started viewer's standard error (none by default)
  std::string cwd;
};

inline Options viewer_options(const ViewerRun& how) {
  Options o = quiet_env(how.timeout_s);
  if (!how.display) o.unset_env.push_back("DISPLAY");
  o.env = how.env;
  if (how.virtual_time) o.env.push_back("TDSVIEW_VIRTUAL_TIME=1");
  if (!how.home.empty()) o.env.push_back("HOME=" + how.home);
  o.err_file = how.err_file;
  o.cwd = how.cwd;
  return o;
}

inline std::vector<std::string> viewer_argv(const std::vector<std::string>& args,
                                            const ViewerRun& how) {
  std::vector<std::string> argv = {TDSVIEW_BIN};
  if (how.headless) argv.push_back("--headless");
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The viewer with `args` run to its end (or its time-out).
inline Result run_viewer(const std::vector<std::string>& args, const ViewerRun& how = {}) {
  return run(viewer_argv(args, how), viewer_options(how));
}

inline Result run_viewer(const std::vector<std::string>& args, double timeout_s) {
  ViewerRun how;
  how.timeout_s = timeout_s;
  return run_viewer(args, how);
}

// The same in virtual time: for runs on the simulated instrument.
inline Result run_virtual(const std::vector<std::string>& args, double timeout_s = 120) {
  ViewerRun how;
  how.virtual_time = true;
  how.timeout_s = timeout_s;
  return run_viewer(args, how);
}

// The viewer left running: ended with SIGTERM when the test lets it go.
inline std::unique_ptr<Background> start_viewer(const std::vector<std::string>& args,
                                                const ViewerRun& how = {}) {
  return std::make_unique<Background>(viewer_argv(args, how), viewer_options(how));
}

// tdssim with `args` run to its end.
inline Result run_sim(const std::vector<std::string>& args, double timeout_s = 60) {
  std::vector<std::string> argv = {TDSSIM_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, quiet_env(timeout_s));
}

// tdssim left running (a server on TCP, say), ended with SIGTERM when the test lets it go.
inline std::unique_ptr<Background> start_sim(const std::vector<std::string>& args,
                                             const Options& opt = quiet_env()) {
  std::vector<std::string> argv = {TDSSIM_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Background>(argv, opt);
}

// A symbolic link that a test points at a pty, and at another one later, in one step (the
// viewer's tries to open the port again see the old pty or the new one, never nothing in
// between); removed when it goes out of scope.
class PortLink {
 public:
  explicit PortLink(std::string path) : path_(std::move(path)) {}
  ~PortLink() { remove(); }
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  const std::string& path() const { return path_; }
  // Points the link at `target`: false when it cannot.
  bool point(const std::string& target) {
    const std::string tmp = path_ + ".new";
    unlink(tmp.c_str());
    return symlink(target.c_str(), tmp.c_str()) == 0 && rename(tmp.c_str(), path_.c_str()) == 0;
  }
  void remove() { unlink(path_.c_str()); }

 private:
  std::string path_;
};

// tdssim on a pty of its own, with key=value settings and options. port() is the port to
// give the viewer: a link to the pty in a folder of its own, removed before tdssim ends.
class SimOnPty {
 public:
  explicit SimOnPty(const std::vector<std::string>& args, const Options& opt = quiet_env()) {
    std::vector<std::string> argv = {TDSSIM_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    proc_ = std::make_unique<Background>(argv, opt);
    pty_ = proc_->read_line(10);
    std::string dir = testing::TempDir() + "tdssim_port_XXXXXX";
    if (!pty_.empty() && mkdtemp(&dir[0])) {
      dir_ = dir;
      link_ = std::make_unique<PortLink>(dir_ + "/port");
      if (!link_->point(pty_)) link_.reset();
    }
  }
  ~SimOnPty() {
    stop();
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  SimOnPty(const SimOnPty&) = delete;
  SimOnPty& operator=(const SimOnPty&) = delete;

  // The pty itself (empty when tdssim did not start).
  const std::string& pty() const { return pty_; }
  // The link to give the viewer as its port (empty when tdssim did not start).
  std::string port() const { return link_ ? link_->path() : std::string(); }
  pid_t pid() const { return proc_ ? proc_->pid() : -1; }
  // Ends it; its link goes first, then the pty with it.
  Result stop() {
    link_.reset();
    return proc_ ? proc_->stop() : Result{};
  }

 private:
  std::unique_ptr<Background> proc_;
  std::string pty_;
  std::string dir_;
  std::unique_ptr<PortLink> link_;
};

// Whether process `pid` has the character device `rdev` open: the sign that a viewer has
// its port, or a port again after it was lost.
inline bool holds_device(pid_t pid, dev_t rdev) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    struct stat st {};
    if (e->d_name[0] != '.' && stat((dir + "/" + e->d_name).c_str(), &st) == 0 &&
        S_ISCHR(st.st_mode) && st.st_rdev == rdev)
      found = true;
  }
  closedir(d);
  return found;
}

// The same for the device at `path` (a link followed).
inline bool holds_device(pid_t pid, const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && holds_device(pid, st.st_rdev);
}

// Whether process `pid` has a TCP connection established to `port` on loopback: the sign
// that a viewer is connected to its serial server (again).
inline bool connected_to(pid_t pid, uint16_t port) {
  std::set<std::string> sockets;   // "socket:[INODE]" -> INODE
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      char target[64] = {};
      const std::string fd = dir + "/" + e->d_name;
      const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
      const std::string t(target, n > 0 ? size_t(n) : 0);
      if (t.rfind("socket:[", 0) == 0) sockets.insert(t.substr(8, t.size() - 9));
    }
    closedir(d);
  }
  std::ifstream tcp("/proc/" + std::to_string(pid) + "/net/tcp");
  std::string line;
  std::getline(tcp, line);   // the heading
  char remote_port[8];
  std::snprintf(remote_port, sizeof remote_port, ":%04X", unsigned(port));
  while (std::getline(tcp, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
        inode;
    if (state == "01" && remote.size() > 5 && remote.substr(remote.size() - 5) == remote_port &&
        sockets.count(inode))
      return true;
  }
  return false;
}

}  // namespace testing_proc
