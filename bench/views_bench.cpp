// Cost of the host's views on one 2500-point record: its spectrum (volts, window, FFT, peak)
// in each window, and the math trace of two channels. Absolute goals: the spectrum within
// 2 ms, the math within 0.2 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "pc/framebuffer.h"
#include "records/channel_record.h"
#include "records/frequency_bins.h"
#include "records/record_volts.h"
#include "records/trace_math.h"
#include "ui/rgb_canvas.h"
#include "ui/views.h"

namespace {

records::ChannelRecord sine_record(unsigned ch, double cycles, double volts_per_div) {
  records::ChannelRecord r;
  r.channel = ch;
  r.vscale = uint32_t(volts_per_div * 100000);
  r.position = "0.0E0";
  r.time_scale = "5.0E-4";
  r.main_posi = "0.0E0";
  r.levels.resize(records::kRecordLength);
  for (int i = 0; i < records::kRecordLength; ++i)
    r.levels[size_t(i)] = int16_t(std::lround(
        80 * std::sin(6.283185307179586 * cycles * i / records::kRecordLength) +
        (i * 7919 % 5) - 2));
  return r;
}

void BM_spectrum(benchmark::State& state) {
  const auto window = records::SpectrumWindow(state.range(0));
  const records::ChannelRecord r = sine_record(0, 12.3, 1.0);
  records::SpectrumMaker maker(records::kRecordLength);
  records::Spectrum s;
  for (auto _ : state) {
    const records::RecordVolts v = records::record_volts(r);
    maker.make(v.volts.data(), 2e-6, window, s);
    benchmark::DoNotOptimize(records::find_peak(s, 1, s.bins() - 1));
  }
}
BENCHMARK(BM_spectrum)->DenseRange(0, records::kSpectrumWindows - 1)->Unit(benchmark::kMicrosecond);

// A read comes in and the spectrum view is drawn again: the spectrum made anew, the
// picture, plot, peak and cursors composed.
void BM_spectrum_view(benchmark::State& state) {
  const records::ChannelRecord r = sine_record(0, 12.3, 1.0);
  ui::Views views;
  // Flat-top first, then rectangular and Hann: window w after (w + 1) % 3 presses.
  for (int k = 0; k < (state.range(0) + 1) % records::kSpectrumWindows; ++k) views.next_window();
  while (views.kind() != ui::ViewKind::kSpectrum) views.next_view();
  views.place_cursor(0, 60);
  views.place_cursor(1, 200);
  pc::Framebuffer fb;
  ui::RgbCanvas canvas(pc::Framebuffer::kWidth, pc::Framebuffer::kHeight + 84);
  const std::array<const records::ChannelRecord*, 4> read = {&r, nullptr, nullptr, nullptr};
  for (auto _ : state) {
    views.on_read(1, read);
    canvas.put_picture(fb);
    views.draw(canvas, fb);
    benchmark::DoNotOptimize(canvas.data());
  }
}
BENCHMARK(BM_spectrum_view)->DenseRange(0, records::kSpectrumWindows - 1)->Unit(benchmark::kMicrosecond);

void BM_math(benchmark::State& state) {
  const auto op = records::MathOp(state.range(0));
  const records::ChannelRecord a = sine_record(0, 5, 1.0), b = sine_record(1, 7, 0.5);
  for (auto _ : state) benchmark::DoNotOptimize(records::math_trace(op, a, b));
}
BENCHMARK(BM_math)->DenseRange(0, records::kMathOps - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
