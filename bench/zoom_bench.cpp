// Live zoom on the real clock at 19200 baud, through tdsview's own wiring (host::Viewer: the
// continuous reads, the acquisition hold, live zoom and the still reads at the key waits):
// the time from one zoomed refresh's end to the next one's at x10, x5 and x2.5 with one and
// four channels, set against that refresh's own line floor (the wire time of every
// character it sent and received: the count query, the range commands, the blocks, the
// range set back); the refresh rate at x10 against that of whole four-channel reads; and a
// stopped instrument under continuous reads, in the magnify view and with whole reads,
// whose line must stay quiet and whose processor time must stay low.
// A zoomed refresh whose block differs from the instrument's record there counts as missed.
//
// Usage: zoom_bench [--runs N]. Prints rows for bench/run: figure, measured, reference,
// ratio, goal, 1 when met (tab-separated).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench_line.h"
#include "sim/sim_backend.h"
#include "host/viewer.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "state/viewer_state.h"
#include "ui/continuous_reads.h"

using bench::CountingLine;

namespace {

// Notes the end of every refresh (zoomed, or a whole read) with the line's counts since the
// one before and checks the zoomed samples against the blocks the instrument sent; ends the
// run (ESC) after `limit` refreshes, or, for a stopped instrument, `quiet_s` after the first
// refresh, with the line's traffic and the processor time over that time.
class RefreshWatch final : public pc::PollHook {
 public:
  RefreshWatch(std::function<unsigned()> refreshes, CountingLine& line,
               const std::vector<sim::SentBlock>& sent, unsigned limit, double quiet_s)
      : refreshes_(std::move(refreshes)), line_(line), sent_(sent), limit_(limit), quiet_s_(quiet_s) {}
  void poll(pc::Machine& m, bool waiting_for_key) override {
    const uint64_t now = m.clock().now_ns();
    if (refreshes_() != seen_) {
      seen_ = refreshes_();
      ends.push_back(now);
      floors.push_back(double(line_.char_ns()) * double(line_.sent + line_.received));
      line_.reset_counts();
      for (; checked_ < sent_.size(); ++checked_) {
        const sim::SentBlock& b = sent_[checked_];
        if (b.points == sim::kRecordLength) continue;
        for (size_t i = b.first; i < b.first + b.points; ++i)
          exact = exact && Curve[b.channel][i] == b.samples[i];
      }
      if (quiet_s_ > 0 && seen_ == 1) {
        quiet_from_ = now;
        cpu_from_ = bench::cpu_seconds();
      }
    }
    const bool done = quiet_s_ > 0 ? quiet_from_ && now >= quiet_from_ + uint64_t(quiet_s_ * 1e9)
                                   : seen_ >= limit_;
    if (!ended_ && done && waiting_for_key && !m.keyboard().waiting()) {
      ended_ = true;
      if (quiet_s_ > 0) {
        const double elapsed = double(now - quiet_from_) / 1e9;
        busy = double(line_.char_ns()) * double(line_.sent + line_.received) / 1e9 / elapsed;
        cpu = (bench::cpu_seconds() - cpu_from_) / elapsed;
        quiet_refreshes = seen_ - 1;
      }
      m.keyboard().press(0x1B);
    }
  }
  uint64_t poll_again_ns(pc::Machine&, uint64_t now_ns) override {
    return ended_ ? kNoDeadline : now_ns + 20'000'000;
  }
  std::vector<uint64_t> ends;
  std::vector<double> floors;
  bool exact = true;
  double busy = 0, cpu = 0;
  unsigned quiet_refreshes = 0;

 private:
  std::function<unsigned()> refreshes_;   // zoomed refreshes, or whole reads
  CountingLine& line_;
  const std::vector<sim::SentBlock>& sent_;
  unsigned limit_;
  double quiet_s_;
  unsigned seen_ = 0;
  size_t checked_ = 0;
  uint64_t quiet_from_ = 0;
  double cpu_from_ = 0;
  bool ended_ = false;
};

struct Result {
  double repeat_s = 0;   // median time between refreshes (zoomed or whole)
  double floor_s = 0;    // median line floor of a zoomed refresh
  bool exact = true;     // every zoomed block is in the record at its place
  double busy = 0;       // the stopped run: line time of its traffic over its length
  double cpu = 0;        // ... and its processor time, as a share of a core
  unsigned quiet_refreshes = 0;
};

// The first `channels` channels on, no reply delay (the floor is the line alone).
sim::Scenario scenario_of(int channels, bool running) {
  sim::Scenario s;
  s.reply_delay_ms = 0;
  s.acquire.running = running;
  for (int ch = channels; ch < 4; ++ch) s.channel[size_t(ch)].on = false;
  return s;
}

// mag: the magnification step (1 x2.5, 2 x5, 3 x10), 0 for whole reads; quiet_s > 0: a
// stopped instrument watched that long after the first refresh (zoomed, or whole read).
Result run(int mag, int channels, int runs, double quiet_s = 0) {
  sim::Instrument instrument(scenario_of(channels, quiet_s <= 0));
  std::vector<sim::SentBlock> sent;
  instrument.on_block([&sent](const sim::SentBlock& b) { sent.push_back(b); });
  sim::SimBackend sim_line(instrument);
  // tdsview's own wiring over the line, which counts everything on it, the host's traffic
  // too; the keys of the magnification, then a script that lasts (a headless run ends when
  // its script has run out).
  auto counting = std::make_unique<CountingLine>(sim_line);
  CountingLine& line = *counting;
  std::string keys = mag ? "M" : "";
  for (int k = 0; k < mag; ++k) keys += " +";
  keys += " wait:86400000";
  bench::Watchdog watchdog;
  host::Viewer::Seams seams;
  seams.line = std::move(counting);
  seams.exit = [](int) { throw bench::ProgramEnd{}; };
  seams.extra_hooks.push_back(&watchdog);
  std::unique_ptr<RefreshWatch> watch;
  host::Viewer* shown = nullptr;
  if (mag || quiet_s > 0) {
    watch = std::make_unique<RefreshWatch>(
        [mag, &shown] {
          return mag ? shown->zoom().refreshes() : shown->session().continuous().count();
        },
        line, sent, unsigned(runs) + 1, quiet_s);
    seams.extra_hooks.push_back(watch.get());
  }
  host::Viewer viewer(bench::viewer_options({"--headless", "--keys", keys}), std::move(seams));
  shown = &viewer;
  // Whole reads: their ends, for the whole reads' own rate.
  std::vector<uint64_t> whole_ends;
  pc::Clock& clock = viewer.clock();
  if (!mag)
    viewer.read_ends().add(host::ReadEnds::Stage::kFollow,
                           [&whole_ends, &clock](uint16_t) { whole_ends.push_back(clock.now_ns()); });
  ui::ContinuousReads& continuous = viewer.session().continuous();
  if (!mag && quiet_s <= 0) continuous.set_limit(unsigned(runs) + 1);
  continuous.set_on(true);
  watchdog.arm(clock.now_ns() + uint64_t(runs + 2) * 60'000'000'000ull + uint64_t(quiet_s * 1e9));
  try {
    viewer.run();
  } catch (const bench::ProgramEnd&) {
  }
  const RefreshWatch empty([] { return 0u; }, line, sent, 0, 0);
  const RefreshWatch& w = watch ? *watch : empty;

  Result r;
  std::vector<double> repeats, floors;
  const std::vector<uint64_t>& ends = mag ? w.ends : whole_ends;
  for (size_t i = 1; i < ends.size(); ++i) {
    repeats.push_back(double(ends[i] - ends[i - 1]));
    if (mag) floors.push_back(w.floors[i]);
  }
  r.repeat_s = bench::median(repeats) / 1e9;
  r.floor_s = bench::median(floors) / 1e9;
  r.exact = w.exact;
  r.busy = w.busy;
  r.cpu = w.cpu;
  r.quiet_refreshes = w.quiet_refreshes;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runs_option(argc, argv);

  const char* labels[] = {"", "x2.5", "x5", "x10"};
  double x10_four = 0;
  for (int channels : {1, 4})
    for (int mag : {3, 2, 1}) {
      const Result z = run(mag, channels, runs * 2);
      if (mag == 3 && channels == 4) x10_four = z.repeat_s;
      const double ratio = z.floor_s > 0 ? z.repeat_s / z.floor_s : 0;
      if (!z.exact) std::fprintf(stderr, "a zoomed block is not in the record at its place\n");
      std::printf("zoomed refresh %s, %d channel%s\t%.3f s\tline floor %.3f s\t%.3f\t<= 1.05\t%d\n",
                  labels[mag], channels, channels == 1 ? "" : "s", z.repeat_s, z.floor_s, ratio,
                  ratio > 0 && ratio <= 1.05 && z.exact);
    }
  const Result whole = run(0, 4, std::max(2, runs / 3));
  const double rate = x10_four > 0 ? whole.repeat_s / x10_four : 0;
  std::printf("refresh rate x10 against whole reads, 4 channels\t%.2f /s\twhole %.2f /s\t%.1f\t>= 7\t%d\n",
              x10_four > 0 ? 1 / x10_four : 0, whole.repeat_s > 0 ? 1 / whole.repeat_s : 0, rate,
              rate >= 7);
  const struct {
    int mag;
    const char* label;
  } stills[] = {{3, "live zoom"}, {0, "whole reads"}};
  for (const auto& k : stills) {
    const Result still = run(k.mag, 4, 1, 10.0);
    if (still.quiet_refreshes) std::fprintf(stderr, "a stopped instrument was read again (%s)\n", k.label);
    std::printf("continuous reads of a stopped instrument, %s: line busy\t%.2f %%\tof the time\t%.4f\t<= 0.02\t%d\n",
                k.label, still.busy * 100, still.busy, still.busy <= 0.02 && still.quiet_refreshes == 0);
    std::printf("continuous reads of a stopped instrument, %s: CPU\t%.2f %%\tof a core\t%.4f\t<= 0.01\t%d\n",
                k.label, still.cpu * 100, still.cpu, still.cpu <= 0.01);
  }
  return 0;
}
