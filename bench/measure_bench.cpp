// Every measurement of four channels after a read: the whole set of each channel's
// measurements over its record, the delay and phase of CH2 to CH4 against CH1 on both edges,
// and their texts as the strip shows them. Records of the simulated instrument's default
// set-up (sines, a square, a triangle, noise) and of its pulses (squares with edges, a pulse
// train, delayed copies); the median time of one such set over many repetitions.
//
// Usage: measure_bench [--runs N]. Prints a row for bench/run: figure, measured, reference,
// ratio, goal, 1 when met (tab-separated).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/measurements.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace {

constexpr double kGoalNs = 1e6;

struct Read {
  std::array<std::vector<int16_t>, 4> levels;
  std::array<records::RecordScale, 4> scale;
};

Read acquire(const sim::Scenario& s) {
  Read r;
  const sim::SignalGenerator g(s);
  for (size_t ch = 0; ch < 4; ++ch) {
    const sim::Record rec = g.record(ch, 0);
    r.levels[ch].assign(rec.begin(), rec.end());
    r.scale[ch].volts_per_div = s.channel[ch].volts_per_div;
    r.scale[ch].ground_level = int16_t(s.channel[ch].position * 25);
    r.scale[ch].sample_interval_s = s.time_per_div / 250;
  }
  return r;
}

// One whole set; returns the length of the texts, so that nothing is optimised away.
size_t measure_all(const Read& r) {
  std::array<records::Measurements, 4> m;
  size_t chars = 0;
  for (size_t ch = 0; ch < 4; ++ch) {
    m[ch] = records::measure(r.levels[ch].data(), r.levels[ch].size(), r.scale[ch]);
    for (const auto& f : records::kMeasurementTable)
      chars += records::engineering_text(m[ch].*f.value, f.unit).size();
  }
  for (size_t ch = 1; ch < 4; ++ch)
    for (const auto edge : {records::Edge::Rising, records::Edge::Falling}) {
      const auto b = records::measure_between(m[0], m[ch], edge, r.scale[0].sample_interval_s);
      chars += records::engineering_text(b.delay_s, "s").size() +
               records::engineering_text(b.phase_deg, "deg").size();
    }
  return chars;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }
  sim::Scenario pulses;
  for (const char* k :
       {"ch1.signal=square", "ch1.amplitude=1", "ch1.offset=1", "ch1.edge=20e-6",
        "ch2.duty=25", "ch2.edge=10e-6", "ch3.signal=square", "ch3.delay=100e-6",
        "ch4.delay=250e-6", "trigger.level=1"})
    sim::apply_override(pulses, k);
  const std::array<Read, 2> reads = {acquire(sim::Scenario{}), acquire(pulses)};

  constexpr int kSets = 200;
  std::vector<double> per_set_ns;
  size_t sink = 0;
  for (int run = 0; run < runs; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSets; ++i) sink += measure_all(reads[size_t(i) % reads.size()]);
    const auto t1 = std::chrono::steady_clock::now();
    per_set_ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()) / kSets);
  }
  std::sort(per_set_ns.begin(), per_set_ns.end());
  const double ns = per_set_ns[per_set_ns.size() / 2];
  if (sink == 0) return 1;
  std::printf("every measurement of four channels\t%.1f us\t1 ms\t%.3f\t<= 1\t%d\n", ns / 1000,
              ns / kGoalNs, ns <= kGoalNs);
  return 0;
}
