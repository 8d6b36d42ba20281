// Child processes for integration tests.
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

extern char** environ;

namespace testing_proc {
namespace {

double now_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Every program a test runs gets a settings directory of its own, empty, unless the test
// gives one: what one run remembers (a port, a colour scheme) must not reach the next, nor
// may a developer's own settings reach a test. Removed when the program has ended.
std::string own_config_dir(const Options& opt) {
  for (const std::string& s : opt.env)
    if (s.rfind("XDG_CONFIG_HOME=", 0) == 0) return {};
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tdsview_config_XXXXXX";
  return mkdtemp(&tmpl[0]) ? tmpl : std::string();
}

void remove_config_dir(const std::string& dir) {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> make_env(const Options& opt, const std::string& config_dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string name = kv.substr(0, kv.find('='));
    bool drop = false;
    for (const std::string& u : opt.unset_env) drop |= name == u;
    for (const std::string& s : opt.env) drop |= name == s.substr(0, s.find('='));
    drop |= !config_dir.empty() && name == "XDG_CONFIG_HOME";
    if (!drop) env.push_back(kv);
  }
  for (const std::string& s : opt.env) env.push_back(s);
  if (!config_dir.empty()) env.push_back("XDG_CONFIG_HOME=" + config_dir);
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Forks and execs; the child's stdout and stderr go to the given pipes' write ends. It leads a
// process group of its own, so that a time-out ends whatever it started too.
Child spawn(const std::vector<std::string>& argv, const Options& opt, int out_w, int err_w,
            const std::string& config_dir) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = make_env(opt, config_dir);
  std::vector<char*> cargs = c_strings(args);
  std::vector<char*> cenv = c_strings(env);
  return Child([&] {
    setpgid(0, 0);
    // Signals as a shell gives a program it starts in the foreground: a test run from a
    // background job (SIGINT and SIGQUIT ignored) must not change how the program ends.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out_w, 1);
    dup2(err_w, 2);
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(126);
    execve(cargs[0], cargs.data(), cenv.data());
    _exit(127);
  });
}

void decode_status(int status, Result* r) {
  if (WIFEXITED(status)) r->exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r->signal = WTERMSIG(status);
}

}  // namespace

Child::Child(const std::function<void()>& body, int death_signal) {
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ != 0) return;
  prctl(PR_SET_PDEATHSIG, death_signal);
  // The parent may have died before the line above, and then nothing would send the signal.
  if (getppid() != parent) _exit(127);
  body();
  _exit(0);
}

Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

std::optional<int> Child::wait(double timeout_s) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (timeout_s >= 0) {
    // A pidfd becomes readable when the process ends; without one, a look every 10 ms.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    const double deadline = now_s() + timeout_s;
    for (;;) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;
      const double left = deadline - now_s();
      if (left <= 0) {
        if (fd >= 0) close(fd);
        return std::nullopt;
      }
      pollfd p = {fd, POLLIN, 0};
      if (fd < 0 || poll(&p, 1, static_cast<int>(left * 1000) + 1) < 0) usleep(10000);
    }
    if (fd >= 0) close(fd);
  } else {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  return status;
}

int Child::stop(int sig, double grace_s) {
  if (pid_ <= 0) return 0;
  kill(pid_, sig);
  if (std::optional<int> status = wait(grace_s)) return *status;
  kill(pid_, SIGKILL);
  return wait().value_or(0);
}

Result run(const std::vector<std::string>& argv, const Options& opt) {
  Result r;
  int out_p[2], err_p[2];
  if (pipe2(out_p, O_CLOEXEC) != 0 || pipe2(err_p, O_CLOEXEC) != 0) return r;
  const std::string config_dir = own_config_dir(opt);
  Child child = spawn(argv, opt, out_p[1], err_p[1], config_dir);
  close(out_p[1]);
  close(err_p[1]);
  double deadline = now_s() + opt.timeout_s;
  pollfd fds[2] = {{out_p[0], POLLIN, 0}, {err_p[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    double left = deadline - now_s();
    if (left <= 0) {
      r.timed_out = true;
      if (child.pid() > 0) kill(-child.pid(), SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left * 1000) + 1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  const int status = child.wait().value_or(0);
  remove_config_dir(config_dir);
  decode_status(status, &r);
  if (r.timed_out) r.exit_code = -1;
  return r;
}

Background::Background(const std::vector<std::string>& argv, const Options& opt) {
  int out_p[2];
  if (pipe2(out_p, O_CLOEXEC) != 0) return;
  int err_fd = opt.err_file.empty()
                   ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                   : open(opt.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  config_dir_ = own_config_dir(opt);
  child_ = spawn(argv, opt, out_p[1], err_fd, config_dir_);
  close(out_p[1]);
  close(err_fd);
  out_fd_ = out_p[0];
}

Background::~Background() {
  stop();
  if (out_fd_ >= 0) close(out_fd_);
  remove_config_dir(config_dir_);
}

std::string Background::read_line(double timeout_s) {
  double deadline = now_s() + timeout_s;
  for (;;) {
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    double left = deadline - now_s();
    if (left <= 0 || out_fd_ < 0) return "";
    pollfd p = {out_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buf[1024];
    ssize_t n = read(out_fd_, buf, sizeof buf);
    if (n <= 0) return "";
    pending_.append(buf, static_cast<size_t>(n));
  }
}

Result Background::wait(double timeout_s) {
  Result r;
  if (child_.pid() <= 0) return r;
  if (std::optional<int> status = child_.wait(timeout_s)) {
    decode_status(*status, &r);
    return r;
  }
  r = stop();
  r.timed_out = true;
  r.exit_code = -1;
  return r;
}

Result Background::stop() {
  Result r;
  if (child_.pid() > 0) decode_status(child_.stop(SIGTERM, 5), &r);
  return r;
}

}  // namespace testing_proc
