// The math trace and the channels' records as scaled waveforms.
#include "sim/math_trace.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace sim {

namespace {

constexpr double kLevelsPerDiv = 25.0;

std::string engineering(double v, const char* unit) {
  char text[32];
  const double a = std::fabs(v);
  if (a != 0 && a < 1e-3) std::snprintf(text, sizeof text, "%.1fu%s", v * 1e6, unit);
  else if (a != 0 && a < 1) std::snprintf(text, sizeof text, "%.1fm%s", v * 1e3, unit);
  else std::snprintf(text, sizeof text, "%.3g%s", v, unit);
  return text;
}

const char* mode_text(AcquireMode m) {
  return m == AcquireMode::PeakDetect ? "Peak Detect mode"
         : m == AcquireMode::Average  ? "Average mode"
                                      : "Sample mode";
}

int8_t clip_level(double level) {
  if (!std::isfinite(level)) return level > 0 ? 127 : -128;
  return int8_t(std::clamp<long>(std::lround(level), -128, 127));
}

double volts_of(const ChannelSetup& c, int8_t level) {
  return (level - c.position * kLevelsPerDiv) * c.volts_per_div / kLevelsPerDiv;
}

// The horizontal scaling of a time record.
void time_axis(const Scenario& s, WaveformPreamble* p) {
  const double dt = s.time_per_div / 250.0;
  p->xincr = dt;
  p->xzero = s.horizontal_position - 1250.0 * dt;
  p->xunit = "s";
}

void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2 * M_PI / double(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

double window_at(MathDefinition::Window w, size_t i, size_t n) {
  const double x = 2 * M_PI * double(i) / double(n - 1);
  switch (w) {
    case MathDefinition::Window::Hanning: return 0.5 - 0.5 * std::cos(x);
    case MathDefinition::Window::FlatTop:
      return 0.21557895 - 0.41663158 * std::cos(x) + 0.277263158 * std::cos(2 * x) -
             0.083578947 * std::cos(3 * x) + 0.006947368 * std::cos(4 * x);
    case MathDefinition::Window::Rectangular: return 1.0;
  }
  return 1.0;
}

}  // namespace

StoredWaveform channel_waveform(const Scenario& s, size_t ch, const Record& r, AcquireMode mode) {
  const ChannelSetup& c = s.channel[ch & 3];
  StoredWaveform w;
  WaveformPreamble& p = w.preamble;
  time_axis(s, &p);
  p.envelope = mode == AcquireMode::PeakDetect;
  p.ymult = c.volts_per_div / kLevelsPerDiv;
  p.yoff = c.position * kLevelsPerDiv;
  p.wfid = "Ch" + std::to_string(ch + 1) + ", " + engineering(c.volts_per_div, "V") + "/div, " +
           engineering(s.time_per_div, "s") + "/div, 2500 points, " + mode_text(mode);
  w.levels.assign(r.begin(), r.end());
  return w;
}

StoredWaveform math_waveform(const Scenario& s, const MathDefinition& d,
                             const std::array<Record, 4>& shown, AcquireMode mode) {
  StoredWaveform w;
  WaveformPreamble& p = w.preamble;
  const ChannelSetup& a = s.channel[d.a & 3];
  const ChannelSetup& b = s.channel[d.b & 3];
  const Record& ra = shown[d.a & 3];
  const Record& rb = shown[d.b & 3];
  if (d.op == MathDefinition::Op::Fft) {
    const double dt = s.time_per_div / 250.0;
    const size_t first = (kRecordLength - kFftInput) / 2;
    std::vector<std::complex<double>> x(kFftInput);
    double gain = 0;
    for (size_t i = 0; i < kFftInput; ++i) {
      const double win = window_at(d.window, i, kFftInput);
      gain += win;
      x[i] = volts_of(a, ra[first + i]) * win;
    }
    fft(x);
    p.points = kFftPoints;
    p.xincr = 1.0 / (double(kFftInput) * dt);
    p.xzero = 0;
    p.xunit = "Hz";
    p.ymult = kFftDbPerLevel;
    p.yunit = "dB";
    p.wfid = "Math, " + math_definition_text(d) + ", 10dB/div, " +
             engineering(p.xincr * 250, "Hz") + "/div, 1024 points";
    w.levels.resize(kFftPoints);
    for (size_t k = 0; k < kFftPoints; ++k) {
      const double peak = std::abs(x[k]) / gain * (k == 0 ? 1.0 : 2.0);
      const double rms = k == 0 ? peak : peak / std::sqrt(2.0);
      w.levels[k] = clip_level(rms > 0 ? 20 * std::log10(rms) / kFftDbPerLevel : -1e9);
    }
    return w;
  }
  time_axis(s, &p);
  p.envelope = mode == AcquireMode::PeakDetect;
  // Its scale is the first source's (for a product, the product of both scales).
  double per_div = a.volts_per_div;
  if (d.op == MathDefinition::Op::Multiply) {
    per_div = a.volts_per_div * b.volts_per_div;
    p.yunit = "VV";
  }
  p.ymult = per_div / kLevelsPerDiv;
  p.wfid = "Math, " + math_definition_text(d) + ", " + engineering(per_div, p.yunit == "VV" ? "VV" : "V") +
           "/div, " + engineering(s.time_per_div, "s") + "/div, 2500 points, " + mode_text(mode);
  w.levels.resize(kRecordLength);
  for (size_t i = 0; i < kRecordLength; ++i) {
    const double va = volts_of(a, ra[i]), vb = volts_of(b, rb[i]);
    double v = 0;
    switch (d.op) {
      case MathDefinition::Op::Add: v = va + vb; break;
      case MathDefinition::Op::Subtract: v = va - vb; break;
      case MathDefinition::Op::Multiply: v = va * vb; break;
      case MathDefinition::Op::Invert: v = -va; break;
      case MathDefinition::Op::Fft: break;
    }
    w.levels[i] = clip_level(v / p.ymult);
  }
  return w;
}

}  // namespace sim
