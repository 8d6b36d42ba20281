// Cost of the redraws on a virtual PC with four channels of realistic signals: the full
// redraw in each layout and in the magnify view at x1 and x10, and the magnify redraw at x1
// and x10. The reference is one memset of the whole 640 x 480 framebuffer, measured in the
// same run, so that the figures are ratios that do not depend on the machine. Each figure is
// the best of its repetitions as well as their median: a memset of the screen is short enough
// that a median swings by a third with the processor's clock and caches, while its best is
// as steady as the redraws it is set against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "state/viewer_state.h"
#include "display/display.h"
#include "support/display_fixtures.h"
#include "support/virtual_pc.h"

namespace {

// The state after reading four channels from an instrument: settings, time base, trigger.
void load_instrument_state() {
  init_scale();
  set_color(1);
  testing_display::load_four_channels();
  for (int ch = 0; ch < 4; ++ch) {
    TdsDispCH[ch] = 1;
    Probe[ch] = 10;
    VScale[ch] = 100000;   // 1 V a division
    Coupling[ch] = 0;
    Bandwidth[ch] = 0;
    Invert[ch] = 0;
  }
  std::strcpy(TimeScale, "5.0E-4");
  std::strcpy(MainPosi, "0.0E0\r");
  std::strcpy(TrigLevel, "2.0E-1\r");
  TrigCH = 0;
  TrigPoint = 1250;
  DispSwMainPosi = 1;
}

enum class View { kLayout0, kLayout1, kLayout2, kMagX1, kMagX10 };

void enter_view(View v) {
  MagType = 0;
  switch (v) {
    case View::kLayout0:
    case View::kLayout1:
    case View::kLayout2:
      DispType = static_cast<uint16_t>(static_cast<int>(v) - static_cast<int>(View::kLayout0));
      break;
    case View::kMagX1:
    case View::kMagX10:
      DispType = 1;
      MagType = 1;
      MagMode = v == View::kMagX1 ? 0 : 3;
      MagTop = 1000;
      set_MagMode(MagMode);
      break;
  }
  set_DispType(DispType);
  clear_screen();
  re_disp_screen();
}

void BM_memset_screen(benchmark::State& state) {
  std::vector<uint8_t> screen(640 * 480);
  uint8_t c = 0;
  for (auto _ : state) {
    std::memset(screen.data(), c++, screen.size());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

// Redraws of the view given by the benchmark's argument, after a first full screen.
void time_redraw(benchmark::State& state, void (*redraw)()) {
  testing_pc::VirtualPc pc;
  load_instrument_state();
  enter_view(static_cast<View>(state.range(0)));
  for (auto _ : state) {
    redraw();
    benchmark::DoNotOptimize(pc.fb().indexes());
    benchmark::ClobberMemory();
  }
}

void BM_re_disp_screen(benchmark::State& state) { time_redraw(state, re_disp_screen); }
void BM_re_mag_disp(benchmark::State& state) { time_redraw(state, re_mag_disp); }

double best_of(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

BENCHMARK(BM_memset_screen)->ComputeStatistics("best", best_of);
BENCHMARK(BM_re_disp_screen)
    ->ComputeStatistics("best", best_of)
    ->ArgName("view")
    ->Arg(static_cast<int>(View::kLayout0))
    ->Arg(static_cast<int>(View::kLayout1))
    ->Arg(static_cast<int>(View::kLayout2))
    ->Arg(static_cast<int>(View::kMagX1))
    ->Arg(static_cast<int>(View::kMagX10));
BENCHMARK(BM_re_mag_disp)
    ->ComputeStatistics("best", best_of)
    ->ArgName("view")
    ->Arg(static_cast<int>(View::kMagX1))
    ->Arg(static_cast<int>(View::kMagX10));

BENCHMARK_MAIN();
