// Reading one channel (key 5) and all four (key 0) from the simulated instrument on the
// real clock at 19200 baud, the machine built as tdsview builds it. Each read's time is set
// against the serial line's floor, worked out from the bytes that crossed the line in that
// read: the pacing of two 1 ms units before every command character, the wire time of every
// byte received and of the last character of each command that was answered (10 bits a
// byte). The instrument's reply delay is set to 0, so that the floor is the line alone.
// Also reports the processor time the read took, as a share of one core. A read whose
// records differ from what the instrument sent counts as a missed goal, however fast.
//
// Usage: read_bench [--runs N]. Prints rows for bench/run: figure, measured, reference,
// ratio, goal, 1 when met (tab-separated).
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_line.h"
#include "core/core.h"
#include "state/viewer_state.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "host/sim_backend.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "sim/scenario.h"

using bench::CountingLine;
using bench::Watchdog;
using bench::cpu_seconds;
using bench::median;

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

  pc::RealClock clock;
  auto screen = std::make_unique<pc::Framebuffer>();
  pc::Machine machine(clock, *screen);
  machine.set_timer_rest(true);   // as tdsview runs it
  sim::Scenario scenario;
  scenario.reply_delay_ms = 0;
  sim::Instrument instrument(scenario);
  std::array<sim::SentBlock, 4> sent{};
  std::array<bool, 4> was_sent{};
  instrument.on_block([&](const sim::SentBlock& b) {
    if (b.channel >= sent.size()) return;
    sent[b.channel] = b;
    was_sent[b.channel] = true;
  });
  pc::SimBackend sim_line(instrument);
  CountingLine line(sim_line);
  pc::Uart8250 uart(clock, line, {}, [&machine] { machine.note_serial_activity(); });
  machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);
  Watchdog watchdog;
  machine.add_poll_hook(&watchdog);
  pc::ScopedPlatform installed(machine);
  start_up();

  struct Key {
    uint16_t code;
    const char* name;
  };
  const Key keys[] = {{'5', "read one channel (key 5)"}, {'0', "read four channels (key 0)"}};
  std::vector<double> cpu_shares;
  for (const Key& k : keys) {
    std::vector<double> ratios, walls, floors;
    int damaged = 0;
    for (int r = 0; r < runs; ++r) {
      line.reset_counts();
      was_sent.fill(false);
      const double cpu0 = cpu_seconds();
      const uint64_t t0 = clock.now_ns();
      watchdog.arm(t0 + 60'000'000'000ull);
      run_command(k.code);
      const uint64_t t1 = clock.now_ns();
      const double cpu = cpu_seconds() - cpu0;
      const double wall = double(t1 - t0);
      const double floor = bench::line_floor_ns(line);
      walls.push_back(wall);
      floors.push_back(floor);
      ratios.push_back(wall / floor);
      if (k.code == '0') cpu_shares.push_back(cpu / (wall / 1e9));
      for (size_t ch = 0; ch < sent.size(); ++ch)
        if (was_sent[ch] &&
            !std::equal(sent[ch].samples.begin(), sent[ch].samples.begin() + kRecordPoints,
                        Curve[ch]))
          ++damaged;
    }
    const double ratio = median(ratios);
    if (damaged) std::fprintf(stderr, "%s: %d records differ from those sent\n", k.name, damaged);
    std::printf("%s\t%.3f s\tline floor %.3f s\t%.4f\t<= 1.03\t%d\n", k.name,
                median(walls) / 1e9, median(floors) / 1e9, ratio, ratio <= 1.03 && !damaged);
  }
  const double share = median(cpu_shares) * 100;
  std::printf("CPU while reading four channels\t%.2f %%\tone core\t%.4f\t<= 5 %%\t%d\n", share,
              share / 100, share <= 5);
  return 0;
}
