// Windowed real FFT of a record through KissFFT's real transform (single precision, ample
// for 8-bit samples: its rounding lies far below the samples' quantisation).
#include "records/frequency_bins.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <kiss_fftr.h>


namespace records {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Periodic windows (the DFT's own period), so that a sine on a bin leaks into no other.
double window_at(SpectrumWindow w, size_t i, size_t n) {
  const double x = kTwoPi * double(i) / double(n);
  switch (w) {
    case SpectrumWindow::Rectangular: return 1.0;
    case SpectrumWindow::Hann: return 0.5 - 0.5 * std::cos(x);
    case SpectrumWindow::FlatTop:
      // Five-term flat top: scallop loss below 0.02 dB, sidelobes below -90 dB.
      return 0.21557895 - 0.41663158 * std::cos(x) + 0.277263158 * std::cos(2 * x) -
             0.083578947 * std::cos(3 * x) + 0.006947368 * std::cos(4 * x);
  }
  return 1.0;
}

}  // namespace

const char* window_name(SpectrumWindow w) {
  switch (w) {
    case SpectrumWindow::Rectangular: return "rectangular";
    case SpectrumWindow::Hann: return "Hann";
    case SpectrumWindow::FlatTop: return "flat-top";
  }
  return "";
}

double dbv(double vrms) {
  if (!(vrms > 0)) return kMinDbv;
  return std::max(kMinDbv, 20.0 * std::log10(vrms));
}

size_t dc_lobe_bins(SpectrumWindow w) {
  // A periodic window of cosine terms up to m x 2 pi i / n moves a constant into bins 1 to m.
  switch (w) {
    case SpectrumWindow::Rectangular: return 0;
    case SpectrumWindow::Hann: return 1;
    case SpectrumWindow::FlatTop: return 4;
  }
  return 0;
}

std::optional<SpectrumPeak> find_peak(const Spectrum& s, size_t first, size_t last) {
  first = std::max(first, s.dc_lobe + 1);
  if (s.vrms.empty() || first >= s.vrms.size()) return std::nullopt;
  last = std::min(last, s.vrms.size() - 1);
  if (last < first) return std::nullopt;
  const auto it = std::max_element(s.vrms.begin() + long(first), s.vrms.begin() + long(last) + 1);
  if (!(*it > s.rounding_vrms)) return std::nullopt;
  SpectrumPeak p;
  p.bin = size_t(it - s.vrms.begin());
  p.frequency_hz = s.frequency(p.bin);
  p.vrms = *it;
  p.dbv = dbv(*it);
  return p;
}

struct SpectrumMaker::Plan {
  kiss_fftr_cfg cfg = nullptr;
  std::vector<float> window[kSpectrumWindows];
  double window_sum[kSpectrumWindows] = {};
  std::vector<float> in;
  std::vector<kiss_fft_cpx> out;
  ~Plan() { kiss_fftr_free(cfg); }
};

SpectrumMaker::SpectrumMaker(size_t n) : n_(n), plan_(std::make_unique<Plan>()) {
  if (n < 4 || n % 2) throw std::invalid_argument("spectrum length must be even and >= 4");
  plan_->cfg = kiss_fftr_alloc(int(n), 0, nullptr, nullptr);
  if (!plan_->cfg) throw std::bad_alloc();
  for (int w = 0; w < kSpectrumWindows; ++w) {
    plan_->window[w].resize(n);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const double v = window_at(SpectrumWindow(w), i, n);
      plan_->window[w][i] = float(v);
      sum += double(float(v));
    }
    plan_->window_sum[w] = sum;
  }
  plan_->in.resize(n);
  plan_->out.resize(n / 2 + 1);
}

SpectrumMaker::~SpectrumMaker() = default;

void SpectrumMaker::make(const double* volts, double sample_interval_s, SpectrumWindow w,
                         Spectrum& out) {
  Plan& p = *plan_;
  const int wi = int(w);
  const float* win = p.window[wi].data();
  double sum = 0, largest = 0;
  for (size_t i = 0; i < n_; ++i) {
    p.in[i] = float(volts[i]) * win[i];
    sum += volts[i];
    largest = std::max(largest, std::fabs(volts[i]));
  }
  kiss_fftr(p.cfg, p.in.data(), p.out.data());
  // One-sided RMS: a sine of peak A on bin k gives |X| = A x sum(w) / 2, hence RMS volts
  // |X| x sqrt(2) / sum(w); 0 Hz and half the sample rate have no mirror bin.
  const size_t bins = n_ / 2 + 1;
  out.vrms.resize(bins);
  const double edge = 1.0 / p.window_sum[wi];
  const double inner = std::sqrt(2.0) * edge;
  for (size_t k = 0; k < bins; ++k) {
    const double re = p.out[k].r, im = p.out[k].i;
    out.vrms[k] = std::hypot(re, im) * (k == 0 || k == bins - 1 ? edge : inner);
  }
  // The window weighs the samples unevenly; the DC is their plain mean.
  out.vrms[0] = std::fabs(sum / double(n_));
  out.bin_hz = 1.0 / (double(n_) * sample_interval_s);
  out.window = w;
  out.dc_lobe = dc_lobe_bins(w);
  // Single precision rounds each product to about 6e-8 of it; over the transform's sums that
  // stays far below a millionth of the largest sample.
  out.rounding_vrms = largest * 1e-6;
}

}  // namespace records
