// Signal shapes, trigger search and sample quantisation of the simulated acquisitions.
#include "sim/signals.h"

#include <algorithm>
#include <cmath>

#include "sim/random.h"

namespace sim {

namespace {

constexpr double kTwoPi = 6.283185307179586;

bool periodic(SignalKind k) {
  return k == SignalKind::Sine || k == SignalKind::Square || k == SignalKind::Triangle ||
         k == SignalKind::Ramp;
}

// One period of the shape, -1..1, rising through its mean at phase 0 (square: its edge).
double shape(SignalKind k, double phase) {
  switch (k) {
    case SignalKind::Sine: return std::sin(kTwoPi * phase);
    case SignalKind::Square: return phase < 0.5 ? 1.0 : -1.0;
    case SignalKind::Triangle: return phase < 0.5 ? -1.0 + 4.0 * phase : 3.0 - 4.0 * phase;
    case SignalKind::Ramp: return -1.0 + 2.0 * phase;
    case SignalKind::Dc:
    case SignalKind::Noise: return 0.0;
  }
  return 0.0;
}

double frac(double x) { return x - std::floor(x); }

// A square of period 1 whose rising edge crosses its mean at phase 0 and its falling edge at
// `duty`, each a straight line taking `width` of the period (at most the shorter part, so
// the two never meet): -1..1.
double square_with_edges(double phase, double duty, double width) {
  width = std::min(width, std::min(duty, 1.0 - duty));
  if (width <= 0) return phase < duty ? 1.0 : -1.0;
  const double half = width / 2;
  double high;   // 0..1
  if (phase < half) high = 0.5 + phase / width;
  else if (phase < duty - half) high = 1.0;
  else if (phase < duty + half) high = 1.0 - (phase - (duty - half)) / width;
  else if (phase < 1.0 - half) high = 0.0;
  else high = (phase - (1.0 - half)) / width;
  return -1.0 + 2.0 * high;
}

}  // namespace

SignalGenerator::SignalGenerator(const Scenario& s) : s_(s) {
  if (s_.step_after > 0) {
    Scenario after = s_;
    after.step_after = 0;
    bool steps = false;
    for (ChannelSetup& c : after.channel)
      if (c.step_frequency > 0) {
        c.frequency = c.step_frequency;
        steps = true;
      }
    if (steps) stepped_ = std::make_shared<const SignalGenerator>(after);
  }
  auto src = static_cast<size_t>(s_.trigger_source);
  if (src > 3) return;
  const ChannelSetup& c = s_.channel[src];
  if (!periodic(c.signal) || c.coupling == Coupling::GND) return;
  // Scan one period for a step that crosses the level, then narrow it down.
  const double period = 1.0 / c.frequency;
  const int steps = 4096;
  const double level = s_.trigger_level;
  double prev = clean_volts(src, 0.0);
  for (int k = 1; k <= steps; ++k) {
    double t = period * k / steps;
    double v = clean_volts(src, t);
    // The edge the trigger takes: rising through the level, or falling.
    const bool falling = s_.trigger_falling;
    if (falling ? (prev > level && v <= level) : (prev < level && v >= level)) {
      double lo = period * (k - 1) / steps, hi = t;
      for (int i = 0; i < 60; ++i) {
        double mid = 0.5 * (lo + hi);
        if ((clean_volts(src, mid) < level) != falling) lo = mid; else hi = mid;
      }
      crossing_ = hi;
      crossing_found_ = true;
      return;
    }
    prev = v;
  }
}

double SignalGenerator::clean_volts(size_t ch, double t) const {
  const ChannelSetup& c = s_.channel[ch];
  if (c.coupling == Coupling::GND) return 0.0;
  const double phase = frac(c.frequency * (t - c.delay));
  // A linear edge covers 10 to 90 % in 0.8 of its length.
  const double v_shape = c.signal == SignalKind::Square
                             ? square_with_edges(phase, c.duty / 100.0,
                                                 c.edge / 0.8 * c.frequency)
                             : shape(c.signal, phase);
  double v = c.amplitude * v_shape;
  if (c.coupling == Coupling::DC) v += c.offset;
  return c.invert ? -v : v;
}

double SignalGenerator::trigger_time(uint64_t acquisition) const {
  if (&at(acquisition) != this) return at(acquisition).trigger_time(acquisition);
  if (!crossing_found_) return Random(s_.seed, acquisition, 99).uniform();
  const double dt = s_.time_per_div / 250.0;
  return crossing_ + s_.trigger_jitter * dt * Random(s_.seed, acquisition, 98).gaussian();
}

double SignalGenerator::trigger_index() const {
  const double dt = s_.time_per_div / 250.0;
  return 1250.0 - s_.horizontal_position / dt;
}

double SignalGenerator::sigma(size_t ch) const {
  const ChannelSetup& c = s_.channel[ch];
  if (c.coupling == Coupling::GND) return 0.0;
  double sigma = c.noise + (c.signal == SignalKind::Noise ? c.amplitude : 0.0);
  return c.bandwidth_limit ? sigma * 0.5 : sigma;
}

int8_t SignalGenerator::level(size_t ch, double volts) const {
  const ChannelSetup& c = s_.channel[ch];
  double level = std::round(volts / c.volts_per_div * 25.0 + c.position * 25.0);
  return static_cast<int8_t>(std::clamp(level, -128.0, 127.0));
}

const std::vector<int8_t>* SignalGenerator::saved(size_t ch) const {
  const ChannelSetup& c = s_.channel[ch];
  return c.saved.size() == kRecordLength ? &c.saved : nullptr;
}

const SignalGenerator& SignalGenerator::at(uint64_t acquisition) const {
  return stepped_ && acquisition >= s_.step_after ? *stepped_ : *this;
}

Record SignalGenerator::record(size_t ch, uint64_t acquisition) const {
  if (&at(acquisition) != this) return at(acquisition).record(ch, acquisition);
  Record r{};
  if (const std::vector<int8_t>* kept = saved(ch)) {
    std::copy(kept->begin(), kept->end(), r.begin());
    return r;
  }
  const double dt = s_.time_per_div / 250.0;
  const double t0 = trigger_time(acquisition);
  const double p = trigger_index();
  const double noise_v = sigma(ch);
  Random noise(s_.seed, acquisition, ch + 1);
  for (size_t i = 0; i < kRecordLength; ++i) {
    double v = clean_volts(ch, t0 + (static_cast<double>(i) - p) * dt);
    if (noise_v > 0) v += noise_v * noise.gaussian();
    r[i] = level(ch, v);
  }
  return r;
}

Record SignalGenerator::peak_record(size_t ch, uint64_t acquisition) const {
  if (&at(acquisition) != this) return at(acquisition).peak_record(ch, acquisition);
  Record r{};
  if (const std::vector<int8_t>* kept = saved(ch)) {
    std::copy(kept->begin(), kept->end(), r.begin());
    return r;
  }
  // The fast sampler takes 16 samples over each pair's two sample intervals, both ends
  // included, so that a clean signal lies between the pair's minimum and maximum.
  constexpr int kSubsamples = 16;
  const double dt = s_.time_per_div / 250.0;
  const double t0 = trigger_time(acquisition);
  const double p = trigger_index();
  const double noise_v = sigma(ch);
  Random noise(s_.seed, acquisition, ch + 101);
  for (size_t k = 0; k < kRecordLength / 2; ++k) {
    const double start = t0 + (static_cast<double>(2 * k) - p) * dt;
    double lo = 0, hi = 0;
    for (int j = 0; j <= kSubsamples; ++j) {
      double v = clean_volts(ch, start + 2.0 * dt * j / kSubsamples);
      if (noise_v > 0) v += noise_v * noise.gaussian();
      if (j == 0 || v < lo) lo = v;
      if (j == 0 || v > hi) hi = v;
    }
    r[2 * k] = level(ch, lo);
    r[2 * k + 1] = level(ch, hi);
  }
  return r;
}

Record SignalGenerator::average_record(size_t ch, uint64_t first, uint64_t last) const {
  if (&at(last) != this) return at(last).average_record(ch, first, last);
  Record r{};
  if (const std::vector<int8_t>* kept = saved(ch)) {
    std::copy(kept->begin(), kept->end(), r.begin());
    return r;
  }
  if (last < first) last = first;
  const double dt = s_.time_per_div / 250.0;
  const double p = trigger_index();
  const double noise_v = sigma(ch);
  std::vector<double> sum(kRecordLength, 0.0);
  for (uint64_t a = first; a <= last; ++a) {
    const double t0 = trigger_time(a);
    Random noise(s_.seed, a, ch + 1);
    for (size_t i = 0; i < kRecordLength; ++i) {
      double v = clean_volts(ch, t0 + (static_cast<double>(i) - p) * dt);
      if (noise_v > 0) v += noise_v * noise.gaussian();
      sum[i] += v;
    }
  }
  const double n = static_cast<double>(last - first + 1);
  for (size_t i = 0; i < kRecordLength; ++i) r[i] = level(ch, sum[i] / n);
  return r;
}

Record SignalGenerator::shown_record(size_t ch, AcquireMode mode, uint64_t first,
                                     uint64_t last) const {
  switch (mode) {
    case AcquireMode::PeakDetect: return peak_record(ch, last);
    case AcquireMode::Average: return average_record(ch, first, last);
    case AcquireMode::Sample: break;
  }
  return record(ch, last);
}

}  // namespace sim
