// Figures of whole runs of the built tdsview on its simulated instrument: processor time
// while it waits for a key (headless, in a window under Xvfb, and with tdssim on a pty as
// its serial port), the processor time of a four-channel read over that pty, the time from
// exec to the first screen against what the break and the detection need, exec to the
// picture of an opened saved read, and peak resident memory of a four-channel read. Each figure is the median of several runs.
//
// Usage: whole_run --tdsview PATH [--tdssim PATH] [--runs N]. Prints rows for bench/run:
// figure, measured, reference, ratio, goal, 1 when met (tab-separated).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/tick_source.h"
#include "support/process.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  Clock::time_point started;
};

Child spawn(const std::string& tdsview, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tdsview.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child c;
  c.started = Clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    execv(tdsview.c_str(), argv.data());
    _exit(127);
  }
  return c;
}

struct Ended {
  int status = -1;
  double wall_s = 0;
  rusage usage{};
};

Ended wait_for(const Child& c) {
  Ended e;
  wait4(c.pid, &e.status, 0, &e.usage);
  e.wall_s = std::chrono::duration<double>(Clock::now() - c.started).count();
  return e;
}

// Processor time of every thread of a running process, in seconds (scheduler statistics,
// exact to the nanosecond).
double cpu_of(pid_t pid) {
  double total = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      unsigned long long run_ns = 0;
      if (f >> run_ns) total += double(run_ns) / 1e9;
    }
    closedir(d);
  }
  return total;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// tdssim serving a new pty, with the path of the pty's slave side; ended when destroyed.
struct PtySim {
  explicit PtySim(const std::string& tdssim) : proc({tdssim}), path(proc.read_line(10)) {}
  testing_proc::Background proc;
  std::string path;
};

// Share of one core that tdsview takes while it waits for a key: measured from 1.5 s after
// its start (start-up done) for 3 s of a 5 s pause. `line`: --sim, or --port and a device.
// `keys` run first; the share is taken from `settle_ms` on for 3 s, while the script waits.
double idle_share(const std::string& tdsview, bool window, std::vector<std::string> line,
                  const char* keys = "wait:5000 ESC", int settle_ms = 1500) {
  std::vector<std::string> args = line;
  args.push_back("--keys");
  args.push_back(keys);
  if (!window) args.push_back("--headless");
  if (window) args.insert(args.end(), {"--scale", "1"});
  Child c = spawn(tdsview, args);
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  const double cpu0 = cpu_of(c.pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  const double cpu1 = cpu_of(c.pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  wait_for(c);
  return (cpu1 - cpu0) / wall;
}

void row(const char* figure, const std::string& measured, const std::string& reference,
         const std::string& ratio, const char* goal, bool met) {
  std::printf("%s\t%s\t%s\t%s\t%s\t%d\n", figure, measured.c_str(), reference.c_str(),
              ratio.c_str(), goal, met ? 1 : 0);
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tdsview, tdssim;
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--tdsview") == 0) tdsview = argv[i + 1];
    if (std::strcmp(argv[i], "--tdssim") == 0) tdssim = argv[i + 1];
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (tdsview.empty()) {
    std::fprintf(stderr, "usage: whole_run --tdsview PATH [--runs N]\n");
    return 64;
  }
  runs = std::min(runs, 5);   // each idle run takes 5 s
  // The viewers run here remember nothing into the user's settings, nor take anything from
  // them: a settings folder of their own, removed at the end.
  char config[] = "/tmp/whole_run_config_XXXXXX";
  if (mkdtemp(config) == nullptr) {
    std::perror("whole_run: mkdtemp");
    return 1;
  }
  setenv("XDG_CONFIG_HOME", config, 1);
  struct RemoveConfig {
    const char* dir;
    ~RemoveConfig() { std::filesystem::remove_all(dir); }
  } remove_config{config};

  // Waiting for a key, headless.
  std::vector<double> idle;
  for (int r = 0; r < runs; ++r) idle.push_back(idle_share(tdsview, false, {"--sim"}));
  const double idle_headless = median(idle) * 100;
  row("CPU waiting for a key, headless", fmt("%.2f %%", idle_headless), "one core",
      fmt("%.4f", idle_headless / 100), "<= 1 %", idle_headless <= 1);

  // Waiting for a key in a window under Xvfb.
  testing_pc::XServer x;
  std::string why;
  if (x.start(&why)) {
    idle.clear();
    for (int r = 0; r < runs; ++r) idle.push_back(idle_share(tdsview, true, {"--sim"}));
    const double idle_window = median(idle) * 100;
    row("CPU waiting for a key, window", fmt("%.2f %%", idle_window), "one core",
        fmt("%.4f", idle_window / 100), "<= 1 %", idle_window <= 1);
    // The same after a read, with the status strip's measurements and both cursors shown
    // (a one-channel read of about 1.5 s, then 6 s of waiting).
    idle.clear();
    for (int r = 0; r < runs; ++r)
      idle.push_back(idle_share(tdsview, true, {"--sim"},
                                "cursorA:500 cursorB:1500 5 idle wait:6000 ESC", 4000));
    const double idle_strip = median(idle) * 100;
    row("CPU waiting for a key, window, strip+cursors", fmt("%.2f %%", idle_strip), "one core",
        fmt("%.4f", idle_strip / 100), "<= 1 %", idle_strip <= 1);
    x.stop();
  } else {
    row("CPU waiting for a key, window", "no X server", why, "-", "<= 1 %", false);
  }

  // The same with a real serial device, tdssim on a pty, whose input cannot be foreseen:
  // headless waiting for a key, and a whole run that reads four channels once.
  if (!tdssim.empty()) {
    idle.clear();
    std::vector<double> reading;
    for (int r = 0; r < runs; ++r) {
      {
        PtySim sim(tdssim);
        idle.push_back(idle_share(tdsview, false, {"--port", sim.path}));
      }
      PtySim sim(tdssim);
      Child c = spawn(tdsview, {"--port", sim.path, "--headless", "--keys", "idle 0 idle ESC"});
      Ended e = wait_for(c);
      const double cpu = double(e.usage.ru_utime.tv_sec + e.usage.ru_stime.tv_sec) +
                         double(e.usage.ru_utime.tv_usec + e.usage.ru_stime.tv_usec) / 1e6;
      reading.push_back(cpu / e.wall_s);
    }
    const double idle_port = median(idle) * 100, read_port = median(reading) * 100;
    row("CPU waiting for a key, serial port", fmt("%.2f %%", idle_port), "one core (pty)",
        fmt("%.4f", idle_port / 100), "<= 1 %", idle_port <= 1);
    row("CPU of a four-channel read run, serial port", fmt("%.2f %%", read_port),
        "one core (pty)", fmt("%.4f", read_port / 100), "<= 5 %", read_port <= 5);
  }

  // Exec to the first screen: a run that presses ESC at the first key poll, which follows
  // the first screen at once. The break lasts until the fourth tick of a count that starts
  // with the machine (3 to 4 ticks from within the first), the detection takes the
  // instrument's reply delay (1 ms) and its five bytes "DCL", NUL, CR at 19200 baud.
  const double need_s = double(pc::TickSource::ticks_to_ns(4)) / 1e9 + 0.001 + 5 * 10.0 / 19200;
  std::vector<double> start;
  for (int r = 0; r < runs; ++r) {
    Ended e = wait_for(spawn(tdsview, {"--sim", "--headless", "--keys", "ESC"}));
    start.push_back(e.wall_s);
  }
  const double start_s = median(start);
  row("exec to first screen", fmt("%.3f s", start_s), fmt("break+detection %.3f s", need_s),
      fmt("+%.3f s", start_s - need_s), "<= +0.15 s", start_s - need_s <= 0.15);

  // Exec to the picture of an opened read of four channels (the key 0 that --open presses,
  // then ESC): its line is no cable, so the read takes the system's own pacing of its
  // commands and not the 5.2 s that four blocks need at 19200 baud.
  char saves[] = "/tmp/whole_run_open_XXXXXX";
  if (mkdtemp(saves) != nullptr) {
    wait_for(spawn(tdsview, {"--sim", "--headless", "--save", saves, "--keys", "idle 0 idle ESC"}));
    std::vector<double> open;
    for (int r = 0; r < runs; ++r)
      open.push_back(wait_for(spawn(tdsview, {"--open", saves, "--headless", "--keys", "ESC"})).wall_s);
    const double open_s = median(open), line_s = 4 * 2514 * 10.0 / 19200;
    row("exec to an opened four-channel read", fmt("%.3f s", open_s),
        fmt("blocks at 19200 baud %.2f s", line_s), fmt("%.3f", open_s / line_s), "<= 1 s",
        open_s <= 1);
    if (DIR* d = opendir(saves)) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') unlink((std::string(saves) + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(saves);
  }

  // Peak resident memory of a headless four-channel read.
  std::vector<double> rss;
  for (int r = 0; r < std::min(runs, 3); ++r) {
    Ended e = wait_for(spawn(tdsview, {"--sim", "--headless", "--keys", "idle 0 idle ESC"}));
    rss.push_back(double(e.usage.ru_maxrss) / 1024.0);
  }
  const double rss_mb = median(rss);
  row("peak memory, four-channel read", fmt("%.1f MB", rss_mb), "-", "-", "<= 12 MB",
      rss_mb <= 12);
  return 0;
}
