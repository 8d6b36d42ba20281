// Reading one channel (key 5) and all four (key 0) from the simulated instrument on the
// real clock at 19200 baud, through tdsview's own wiring (host::Viewer) with --free-run, so
// that the line carries the program's own traffic alone. Each read's time is set against
// the serial line's floor, worked out from the bytes that crossed the line in that read:
// the pacing of two 1 ms units before every command character, the wire time of every byte
// received and of the last character of each command that was answered (10 bits a byte).
// The instrument's reply delay is set to 0, so that the floor is the line alone. Also
// reports the processor time the read took, as a share of one core. A read whose records
// differ from what the instrument sent counts as a missed goal, however fast.
//
// Usage: read_bench [--runs N]. Prints rows for bench/run: figure, measured, reference,
// ratio, goal, 1 when met (tab-separated).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_line.h"
#include "core/core.h"
#include "host/read_ends.h"
#include "host/sim_backend.h"
#include "host/viewer.h"
#include "link/link.h"
#include "pc/clock.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "state/viewer_state.h"
#include "ui/continuous_reads.h"

using bench::cpu_seconds;
using bench::median;

int main(int argc, char** argv) {
  const int runs = bench::runs_option(argc, argv);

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
  // tdsview's own wiring, its script lasting (a headless run ends when its script has run
  // out), started up as tdsview starts; the program's traffic counted above the host's.
  bench::Watchdog watchdog;
  host::Viewer::Seams seams;
  seams.line = std::make_unique<host::SimBackend>(instrument);
  seams.exit = [](int) { throw bench::ProgramEnd{}; };
  seams.extra_hooks.push_back(&watchdog);
  host::Viewer viewer(
      bench::viewer_options({"--sim", "--headless", "--free-run", "--keys", "wait:86400000"}),
      std::move(seams));
  bench::CountingObserver line;
  viewer.tap().add_observer(&line);
  pc::Clock& clock = viewer.clock();
  start_up();

  struct Key {
    uint16_t code;
    const char* name;
  };
  // Commands alone: the pacing of their characters, its processor time and the gaps that the
  // characters leave on the line (two 1 ms units each; a rest that wakes late ends one late).
  {
    std::vector<uint64_t> at;
    std::vector<double> shares, mean_gaps, least_gaps;
    const char* command = "HORIZONTAL:MAIN:SCALE 5.0E-4;:TRIGGER:MAIN:LEVEL 2.0E-1\r";
    for (int r = 0; r < runs; ++r) {
      at.clear();
      line.sent_at = &at;
      const double cpu0 = cpu_seconds();
      const uint64_t t0 = clock.now_ns();
      for (int i = 0; i < 8; ++i) puts_w_com(ComBaseAdr, command);
      const double wall = double(clock.now_ns() - t0) / 1e9;
      shares.push_back((cpu_seconds() - cpu0) / wall);
      line.sent_at = nullptr;
      double sum = 0, least = 1e18;
      for (size_t i = 1; i < at.size(); ++i) {
        const double gap = double(at[i] - at[i - 1]);
        sum += gap;
        least = std::min(least, gap);
      }
      mean_gaps.push_back(at.size() > 1 ? sum / double(at.size() - 1) : 0);
      least_gaps.push_back(at.size() > 1 ? least : 0);
    }
    const double share = median(shares) * 100;
    const double gap = median(mean_gaps), least = *std::min_element(least_gaps.begin(), least_gaps.end());
    std::printf("CPU while command characters are paced\t%.2f %%\tone core\t%.4f\t<= 5 %%\t%d\n",
                share, share / 100, share <= 5);
    // Never short; on a loaded machine a unit whose rest woke late ends late.
    std::printf("gap between command characters\t%.3f ms (least %.3f)\tpacing %.3f ms\t%.4f\t"
                "1 to 1.25\t%d\n", gap / 1e6, least / 1e6, bench::kPacingNs / 1e6,
                gap / bench::kPacingNs, least >= bench::kPacingNs && gap <= bench::kPacingNs * 1.25);
  }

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

  // Continuous reads: the host presses W at every key wait of the command loop. Each repeat,
  // from the end of one read to the end of the next (the key wait between them included),
  // against the line's floor of that read.
  {
    std::vector<bench::ReadEnd> ends;
    viewer.read_ends().add(host::ReadEnds::Stage::kFollow, [&](uint16_t) {
      ends.push_back({clock.now_ns(), bench::line_floor_ns(line)});
      line.reset_counts();
    });
    ui::ContinuousReads& continuous = viewer.session().continuous();
    continuous.set_limit(unsigned(runs) + 1);
    continuous.set_on(true);
    watchdog.arm(clock.now_ns() + uint64_t(runs + 1) * 60'000'000'000ull);
    try {
      command_loop();   // the ESC after the last read ends the run
    } catch (const bench::ProgramEnd&) {
    }
    std::vector<double> ratios;
    for (size_t i = 1; i < ends.size(); ++i)
      ratios.push_back(double(ends[i].t_ns - ends[i - 1].t_ns) / ends[i].floor_ns);
    const double ratio = ratios.empty() ? 0 : median(ratios);
    std::printf("continuous W repeat, four channels\t%.3f s\tline floor %.3f s\t%.4f\t<= 1.01\t%d\n",
                ends.size() > 1 ? double(ends.back().t_ns - ends[ends.size() - 2].t_ns) / 1e9 : 0.0,
                ends.empty() ? 0.0 : ends.back().floor_ns / 1e9, ratio,
                !ratios.empty() && ratio <= 1.01);
  }

  const double share = median(cpu_shares) * 100;
  std::printf("CPU while reading four channels\t%.2f %%\tone core\t%.4f\t<= 5 %%\t%d\n", share,
              share / 100, share <= 5);
  return 0;
}
