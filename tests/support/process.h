// Child processes of tests: every one is a Child, which dies with the test process that
// started it and is ended and reaped when it goes out of scope; and the built programs run
// from integration tests with arguments and extra environment, their output captured, ended
// when they overrun their time.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_proc {

// A forked child tied to the test: it gets `death_signal` when the thread that started it
// ends (the test process crashed, was killed, or left without ending it), so that no program
// a test started outlives it, holding its pipes, its pty or a lock the test inherited; start
// it from the thread that outlives it. Destroyed while it runs: SIGTERM, then SIGKILL if it
// has not ended within five seconds, and reaped.
class Child {
 public:
  Child() = default;
  // Forks; the child runs `body`, which execs or ends with _exit (a return ends it with 0).
  explicit Child(const std::function<void()>& body, int death_signal = SIGKILL);
  ~Child() { stop(); }
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Its pid until it has been reaped; -1 then, or when the fork failed.
  pid_t pid() const { return pid_; }
  // Waits for it to end by itself, at most `timeout_s` seconds (for ever when negative): its
  // wait status, or nothing while it still runs.
  std::optional<int> wait(double timeout_s = -1);
  // Sends `sig`, waits up to `grace_s` seconds, then SIGKILL: its wait status (0 when there
  // was no child).
  int stop(int sig = SIGTERM, double grace_s = 5);

 private:
  pid_t pid_ = -1;
};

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
  pid_t pid() const { return child_.pid(); }
  // Sends SIGTERM and waits; returns the exit status as run() would.
  Result stop();
  // Waits up to timeout_s for it to end by itself; then stops it (and says it timed out).
  Result wait(double timeout_s);

 private:
  Child child_;
  int out_fd_ = -1;
  std::string pending_;
  std::string config_dir_;   // its own settings directory, removed at the end
};

}  // namespace testing_proc
