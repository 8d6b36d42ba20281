// What holding the acquisition costs a read: continuous four-channel reads (W at every key
// wait) from the simulated instrument on the real clock at 19200 baud, through tdsview's own
// wiring (host::Viewer), once with the viewer holding the acquisition for every read (its
// query, stop and start again at the key waits around the read) and once free running (no
// acquisition command). Each repeat runs from the end of one read to the end of the next,
// key wait included, and is set against the line's floor of the program's own traffic; the
// row gives the held read's time against the free one and the difference, which must stay
// within 0.1 s a read.
//
// Usage: hold_bench [--runs N]. Prints rows for bench/run: figure, measured, reference,
// ratio, goal, 1 when met (tab-separated).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_line.h"
#include "sim/sim_backend.h"
#include "host/viewer.h"
#include "pc/clock.h"
#include "sim/acquisition.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "ui/continuous_reads.h"

namespace {

struct Result {
  double repeat_s = 0;   // median time from one read's end to the next one's
  double floor_s = 0;
  bool one_acquisition = true;   // every held read's four blocks shared one acquisition
};

Result continuous_reads(bool free_run, int runs) {
  sim::Scenario scenario;
  scenario.reply_delay_ms = 0;
  sim::Instrument instrument(scenario);
  std::vector<uint64_t> blocks;
  instrument.on_block([&](const sim::SentBlock& b) { blocks.push_back(b.acquisition); });
  // tdsview's own wiring, its script lasting (a headless run ends when its script has run
  // out); the program's traffic alone counted above the host's: its floor.
  bench::Watchdog watchdog;
  host::Viewer::Seams seams;
  seams.line = std::make_unique<sim::SimBackend>(instrument);
  seams.exit = [](int) { throw bench::ProgramEnd{}; };
  seams.extra_hooks.push_back(&watchdog);
  std::vector<std::string> args = {"--headless", "--keys", "wait:86400000"};
  if (free_run) args.push_back("--free-run");
  host::Viewer viewer(bench::viewer_options(args), std::move(seams));
  bench::CountingObserver line;
  viewer.tap().add_observer(&line);
  pc::Clock& clock = viewer.clock();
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
    viewer.run();
  } catch (const bench::ProgramEnd&) {
  }

  Result r;
  std::vector<double> repeats, floors;
  for (size_t i = 1; i < ends.size(); ++i) {
    repeats.push_back(double(ends[i].t_ns - ends[i - 1].t_ns));
    floors.push_back(ends[i].floor_ns);
  }
  r.repeat_s = bench::median(repeats) / 1e9;
  r.floor_s = bench::median(floors) / 1e9;
  for (size_t i = 0; i + 3 < blocks.size(); i += 4)
    for (size_t k = 1; k < 4; ++k) r.one_acquisition = r.one_acquisition && blocks[i + k] == blocks[i];
  return r;
}

// Continuous one-channel reads of a running instrument at a time base: how long each read
// waits for an acquisition of its own after the start again (median), against the
// acquisition's own time.
struct FreshWait {
  double wait_s = 0;
  double acquisition_s = 0;
};

// Takes the hold's last wait each time one ends.
class FreshWaits final : public pc::PollHook {
 public:
  void watch(const control::AcquisitionHold* hold) { hold_ = hold; }
  void poll(pc::Machine&, bool) override {
    if (!hold_ || hold_->fresh_waits() == seen_) return;
    seen_ = hold_->fresh_waits();
    waits.push_back(double(hold_->last_fresh_wait_ns()));
  }
  std::vector<double> waits;

 private:
  const control::AcquisitionHold* hold_ = nullptr;
  unsigned seen_ = 0;
};

FreshWait fresh_wait(double seconds_per_div, int runs) {
  sim::Scenario scenario;
  scenario.reply_delay_ms = 0;
  scenario.time_per_div = seconds_per_div;
  for (int c = 1; c < 4; ++c) scenario.channel[size_t(c)].on = false;
  sim::Instrument instrument(scenario);
  bench::Watchdog watchdog;
  FreshWaits waits;
  host::Viewer::Seams seams;
  seams.line = std::make_unique<sim::SimBackend>(instrument);
  seams.exit = [](int) { throw bench::ProgramEnd{}; };
  seams.extra_hooks.push_back(&watchdog);
  seams.extra_hooks.push_back(&waits);
  host::Viewer viewer(bench::viewer_options({"--headless", "--keys", "wait:86400000"}),
                      std::move(seams));
  waits.watch(&viewer.hold());
  ui::ContinuousReads& continuous = viewer.session().continuous();
  continuous.set_limit(unsigned(runs) + 1);
  continuous.set_on(true);
  watchdog.arm(viewer.clock().now_ns() + uint64_t(runs + 1) * 60'000'000'000ull);
  try {
    viewer.run();
  } catch (const bench::ProgramEnd&) {
  }
  FreshWait w;
  w.wait_s = bench::median(waits.waits) / 1e9;
  w.acquisition_s = double(sim::AcquisitionSystem::period_ns(seconds_per_div)) / 1e9;
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runs_option(argc, argv);

  const Result free = continuous_reads(true, runs);
  const Result held = continuous_reads(false, runs);
  const double extra = held.repeat_s - free.repeat_s;
  if (!held.one_acquisition) std::fprintf(stderr, "a held read's blocks came from several acquisitions\n");
  std::printf("four-channel read, free running\t%.3f s\tline floor %.3f s\t%.4f\t<= 1.01\t%d\n",
              free.repeat_s, free.floor_s, free.repeat_s / free.floor_s,
              free.repeat_s / free.floor_s <= 1.01);
  std::printf("four-channel read, acquisition held\t%.3f s\tline floor %.3f s\t%.4f\t-\t1\n",
              held.repeat_s, held.floor_s, held.repeat_s / held.floor_s);
  std::printf("holding the acquisition, extra a read\t%+.3f s\tfree run %.3f s\t%+.3f s\t<= +0.1 s\t%d\n",
              extra, free.repeat_s, extra, extra <= 0.1 && held.one_acquisition);
  // A wait is the acquisition's own time and a count query or two (about 15 ms each at
  // 19200 baud, asked every 50 ms); it must stay within 0.1 s of the acquisition.
  for (const double per_div : {5e-4, 5e-3}) {
    const FreshWait w = fresh_wait(per_div, runs);
    const double over = w.wait_s - w.acquisition_s;
    std::printf("wait for a new acquisition, %g ms/div\t%.3f s\tacquisition %.3f s\t%+.3f s\t<= +0.1 s\t%d\n",
                per_div * 1e3, w.wait_s, w.acquisition_s, over, over <= 0.1);
  }
  return 0;
}
