// Reading over a remote line: tdssim on a pty behind the real ser2net on loopback, through
// tdsview's own wiring (host::Viewer) for --port rfc2217://127.0.0.1:PORT --free-run, so
// that the line carries the program's own traffic alone. One channel (key 5) and four (key
// 0), each against the serial line's floor worked out from the bytes that crossed the line
// (as read_bench does it); a read whose records differ from the blocks tdssim sent (its
// --log) counts as a missed goal. And the processor time of the viewer waiting for a key on
// that line.
//
// Usage: remote_bench --tdssim PATH [--runs N]. Prints rows for bench/run: figure,
// measured, reference, ratio, goal, 1 when met (tab-separated).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_line.h"
#include "core/core.h"
#include "host/viewer.h"
#include "link/link.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "state/viewer_state.h"
#include "support/process.h"
#include "support/sent_log.h"
#include "support/serial_server.h"

using bench::cpu_seconds;
using bench::median;

namespace {

constexpr uint64_t kIdleNs = 3'000'000'000ull;   // the wait for a key that is measured

// The last block of each channel that tdssim logged.
bool matches_last_sent(const std::string& log, int channels_read) {
  const auto blocks = testing_records::read_sent_log(log);
  if (blocks.size() < size_t(channels_read)) return false;
  for (size_t k = blocks.size() - size_t(channels_read); k < blocks.size(); ++k) {
    const auto& b = blocks[k];
    if (b.channel < 1 || b.channel > 4 || b.samples.size() < kRecordPoints) return false;
    for (size_t i = 0; i < kRecordPoints; ++i)
      if (Curve[b.channel - 1][i] != b.samples[i]) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tdssim;
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--tdssim") == 0) tdssim = argv[i + 1];
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (tdssim.empty()) {
    std::fprintf(stderr, "usage: remote_bench --tdssim PATH [--runs N]\n");
    return 64;
  }
  char dir_template[] = "/tmp/tdsview_remote_bench_XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string dir = dir_template, log = dir + "/sent.log";
  testing_proc::Background sim({tdssim, "reply.delay_ms=0", "--log", log});
  const std::string pty = sim.read_line(10);
  testing_net::Ser2net server;
  std::string why;
  if (pty.empty() || !server.start(dir, pty, testing_net::Ser2net::Mode::Rfc2217, &why)) {
    std::printf("read over ser2net\tno server\t%s\t-\t<= 1.03\t0\n", why.c_str());
    return 0;
  }

  // tdsview's own wiring, the remote line its own as --port names it, its script lasting
  // (a headless run ends when its script has run out), started up as tdsview starts.
  bench::Watchdog watchdog;
  host::Viewer::Seams seams;
  seams.exit = [](int) { throw bench::ProgramEnd{}; };
  seams.extra_hooks.push_back(&watchdog);
  host::Viewer viewer(bench::viewer_options({"--port", server.url(), "--headless", "--free-run",
                                             "--keys", "wait:86400000"}),
                      std::move(seams));
  bench::CountingObserver line;
  viewer.tap().add_observer(&line);
  pc::Clock& clock = viewer.clock();
  pc::Machine& machine = viewer.machine();
  start_up();

  struct Key {
    uint16_t code;
    int channels;
    const char* name;
  };
  const Key keys[] = {{'5', 1, "read one channel over ser2net (key 5)"},
                      {'0', 4, "read four channels over ser2net (key 0)"}};
  for (const Key& k : keys) {
    std::vector<double> ratios, walls, floors;
    int damaged = 0;
    for (int r = 0; r < runs; ++r) {
      line.reset_counts();
      const uint64_t t0 = clock.now_ns();
      watchdog.arm(t0 + 60'000'000'000ull);
      run_command(k.code);
      const double wall = double(clock.now_ns() - t0);
      const double floor = bench::line_floor_ns(line);
      walls.push_back(wall);
      floors.push_back(floor);
      ratios.push_back(wall / floor);
      if (!matches_last_sent(log, k.channels)) ++damaged;
    }
    const double ratio = median(ratios);
    if (damaged) std::fprintf(stderr, "%s: %d reads differ from what was sent\n", k.name, damaged);
    std::printf("%s\t%.3f s\tline floor %.3f s\t%.4f\t<= 1.03\t%d\n", k.name,
                median(walls) / 1e9, median(floors) / 1e9, ratio, ratio <= 1.03 && !damaged);
  }

  // Waiting for a key: the watchdog's key ends the wait.
  std::vector<double> idle;
  for (int r = 0; r < std::min(runs, 3); ++r) {
    const double cpu0 = cpu_seconds();
    const uint64_t t0 = clock.now_ns();
    watchdog.arm(t0 + kIdleNs);
    machine.take_key();
    idle.push_back((cpu_seconds() - cpu0) / (double(clock.now_ns() - t0) / 1e9));
  }
  const double share = median(idle) * 100;
  std::printf("CPU waiting for a key, rfc2217 line\t%.2f %%\tone core (ser2net)\t%.4f\t<= 1 %%\t%d\n",
              share, share / 100, share <= 1);
  server.stop();
  sim.stop();
  std::remove(log.c_str());
  std::remove((dir + "/ser2net.yaml").c_str());
  std::remove((dir + "/ser2net.pid").c_str());
  rmdir(dir.c_str());
  return 0;
}
