// Runs the built programs from integration tests: a child process with arguments and extra
// environment, its output captured, ended when it overruns its time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_proc {

struct Result {
  int exit_code = -1;     // -1 when it was killed by a signal or timed out
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Each program run gets XDG_CONFIG_HOME set to an empty directory of its own (removed when it
// has ended), unless `env` gives one.
struct Options {
  std::vector<std::string> env;       // "NAME=value" added to (or replacing in) the environment
  std::vector<std::string> unset_env; // names removed from the environment
  double timeout_s = 60;
  std::string cwd;
  std::string err_file;               // a Background's standard error goes here (default: none)
};

// Runs argv[0] with argv to its end (or the time-out, then SIGKILL).
Result run(const std::vector<std::string>& argv, const Options& opt = {});

// A program left running in the background (tdssim), ended with SIGTERM when destroyed.
class Background {
 public:
  explicit Background(const std::vector<std::string>& argv, const Options& opt = {});
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The next line of its standard output, waiting at most timeout_s; empty on time-out.
  std::string read_line(double timeout_s = 10);
  pid_t pid() const { return pid_; }
  // Sends SIGTERM and waits; returns the exit status as run() would.
  Result stop();
  // Waits up to timeout_s for it to end by itself; then stops it (and says it timed out).
  Result wait(double timeout_s);

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string pending_;
  std::string config_dir_;   // its own settings directory, removed at the end
};

}  // namespace testing_proc
