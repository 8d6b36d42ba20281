// Measurements over the samples of a record: one pass for extremes and sums, a histogram for
// top and base, one pass over the reference levels for the edges.
#include "export/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace records {
namespace {

constexpr double kMinSwingSteps = 3;   // less is quantisation, not a signal
constexpr size_t kMaxBins = 4096;
constexpr double kNearExtremeSteps = 2;

struct EdgeTimes {
  double t10, t50, t90;   // in samples from the record's start
};

// What the values of the gate hold, in their own unit (levels above ground, or volts).
struct Shape {
  double min = 0, max = 0, sum = 0, sum_sq = 0, top = 0, base = 0;
  size_t count = 0;
  std::vector<EdgeTimes> rises, falls;
};

double crossing(double a, double b, double level, size_t at) {
  return double(at) + (level - a) / (b - a);
}

// The most common value of the upper and of the lower half of [min, max], in bins of `step`;
// among bins of equal count the one farthest out wins, so a shape without levels (a ramp)
// gives its extremes.
template <class Value>
void find_top_and_base(const Value& value, size_t first, size_t end, double step, Shape& s) {
  if (s.max - s.min < step / 2) {
    s.top = s.max;
    s.base = s.min;
    return;
  }
  const size_t bins = std::clamp(size_t((s.max - s.min) / step) + 1, size_t(2), kMaxBins);
  const double width = (s.max - s.min) / double(bins - 1);
  std::vector<uint32_t> count(bins, 0);
  for (size_t i = first; i < end; ++i) {
    const size_t b = size_t(std::lround((value(i) - s.min) / width));
    ++count[std::min(b, bins - 1)];
  }
  const double mid = (s.min + s.max) / 2;
  size_t best_low = 0, best_high = bins - 1;
  bool high_seen = false;
  for (size_t b = 0; b < bins; ++b) {
    if (s.min + double(b) * width < mid) {
      if (count[b] > count[best_low]) best_low = b;
    } else if (!high_seen || count[b] >= count[best_high]) {
      best_high = b;
      high_seen = true;
    }
  }
  s.base = s.min + double(best_low) * width;
  s.top = s.min + double(best_high) * width;
  // A mode next to the extreme is no flat level of its own (a sine's crest, a level that
  // rounding splits over two bins): the extreme is the level.
  if (s.max - s.top <= kNearExtremeSteps * step) s.top = s.max;
  if (s.base - s.min <= kNearExtremeSteps * step) s.base = s.min;
}

// Rising edges run from below 10 % to 90 % or above, falling ones from above 90 % to 10 % or
// below; the state needs a level seen first, so an edge cut by the gate's start never counts.
template <class Value>
void find_edges(const Value& value, size_t first, size_t end, Shape& s) {
  const double a = s.top - s.base;
  const double l10 = s.base + 0.1 * a, l50 = s.base + 0.5 * a, l90 = s.base + 0.9 * a;
  enum { Unknown, Low, High } state = Unknown;
  size_t below10 = 0, below50 = 0, above90 = 0, above50 = 0;
  for (size_t i = first; i < end; ++i) {
    const double v = value(i);
    if (v < l10) below10 = i;
    if (v < l50) below50 = i;
    if (v > l90) above90 = i;
    if (v > l50) above50 = i;
    if (state != Low && v < l10) {
      if (state == High) {
        // value(i - 1) > l10 >= v: the fall ends here.
        s.falls.push_back({crossing(value(i - 1), v, l10, i - 1),
                           crossing(value(above50), value(above50 + 1), l50, above50),
                           crossing(value(above90), value(above90 + 1), l90, above90)});
      }
      state = Low;
    } else if (state != High && v > l90) {
      if (state == Low) {
        s.rises.push_back({crossing(value(below10), value(below10 + 1), l10, below10),
                           crossing(value(below50), value(below50 + 1), l50, below50),
                           crossing(value(i - 1), v, l90, i - 1)});
      }
      state = High;
    }
  }
}

std::optional<double> mean_period(const std::vector<EdgeTimes>& e) {
  if (e.size() < 2) return std::nullopt;
  return (e.back().t50 - e.front().t50) / double(e.size() - 1);
}

// Widths from each edge of `from` to the next edge of `to`, averaged.
std::optional<double> mean_width(const std::vector<EdgeTimes>& from,
                                 const std::vector<EdgeTimes>& to) {
  double sum = 0;
  size_t n = 0;
  size_t j = 0;
  for (const EdgeTimes& f : from) {
    while (j < to.size() && to[j].t50 <= f.t50) ++j;
    if (j == to.size()) break;
    sum += to[j].t50 - f.t50;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return sum / double(n);
}

template <class Value>
Measurements measure_values(const Value& value, size_t n, double step,
                            std::optional<double> unit_v, std::optional<double> dt, Gate gate) {
  Measurements m;
  const size_t end = std::min(gate.end, n);
  const size_t first = gate.first;
  if (first >= end) return m;

  Shape s;
  s.min = s.max = value(first);
  for (size_t i = first; i < end; ++i) {
    const double v = value(i);
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
    s.sum += v;
    s.sum_sq += v * v;
  }
  s.count = end - first;
  find_top_and_base(value, first, end, step, s);
  const bool swings = s.top - s.base >= kMinSwingSteps * step;
  if (swings) find_edges(value, first, end, s);

  // Whole periods: rising crossings if there are two, else falling ones.
  const std::vector<EdgeTimes>& cycle = s.rises.size() >= 2 ? s.rises : s.falls;
  m.period_samples = mean_period(cycle);
  if (!s.rises.empty()) m.first_rise_at = s.rises.front().t50;
  if (!s.falls.empty()) m.first_fall_at = s.falls.front().t50;

  if (unit_v) {
    const double u = *unit_v;
    m.min_v = s.min * u;
    m.max_v = s.max * u;
    m.vpp_v = (s.max - s.min) * u;
    m.top_v = s.top * u;
    m.base_v = s.base * u;
    m.amplitude_v = (s.top - s.base) * u;
    m.mean_v = s.sum / double(s.count) * u;
    m.rms_v = std::sqrt(s.sum_sq / double(s.count)) * u;
    if (m.period_samples) {
      // The samples from the first crossing to the last: a whole number of periods.
      const size_t from = size_t(std::ceil(cycle.front().t50));
      const size_t to = std::min(end, size_t(std::ceil(cycle.back().t50)));
      double sum = 0, sum_sq = 0;
      for (size_t i = from; i < to; ++i) {
        const double v = value(i);
        sum += v;
        sum_sq += v * v;
      }
      if (to > from) {
        m.cycle_mean_v = sum / double(to - from) * u;
        m.cycle_rms_v = std::sqrt(sum_sq / double(to - from)) * u;
      }
    }
  }

  if (swings) m.overshoot_pct = (s.max - s.top) / (s.top - s.base) * 100;

  if (dt) {
    const double t = *dt;
    if (m.period_samples) {
      m.period_s = *m.period_samples * t;
      m.frequency_hz = 1.0 / *m.period_s;
    }
    auto mean_of = [&](const std::vector<EdgeTimes>& e, bool rising) -> std::optional<double> {
      if (e.empty()) return std::nullopt;
      double sum = 0;
      for (const EdgeTimes& x : e) sum += rising ? x.t90 - x.t10 : x.t10 - x.t90;
      return sum / double(e.size()) * t;
    };
    m.rise_s = mean_of(s.rises, true);
    m.fall_s = mean_of(s.falls, false);
    if (const auto w = mean_width(s.rises, s.falls)) m.positive_width_s = *w * t;
    if (const auto w = mean_width(s.falls, s.rises)) m.negative_width_s = *w * t;
    if (m.positive_width_s && m.period_s)
      m.positive_duty_pct = *m.positive_width_s / *m.period_s * 100;
  }
  return m;
}

}  // namespace

std::optional<double> period_in_samples(const int16_t* levels, size_t n) {
  return measure(levels, n, RecordScale{}).period_samples;
}

Measurements measure(const int16_t* levels, size_t n, const RecordScale& scale, Gate gate) {
  const double ground = scale.ground_level;
  std::optional<double> unit;
  if (scale.volts_per_div) unit = *scale.volts_per_div / kLevelsPerDivision;
  return measure_values([&](size_t i) { return double(levels[i]) - ground; }, n, 1.0, unit,
                        scale.sample_interval_s, gate);
}

Measurements measure_volts(const double* volts, size_t n, double resolution_v,
                           std::optional<double> sample_interval_s, Gate gate) {
  if (!(resolution_v > 0) || !std::isfinite(resolution_v)) return Measurements{};
  return measure_values([&](size_t i) { return volts[i]; }, n, resolution_v, 1.0,
                        sample_interval_s, gate);
}

BetweenChannels measure_between(const Measurements& a, const Measurements& b, Edge edge,
                                std::optional<double> sample_interval_s) {
  BetweenChannels r;
  const auto& at_a = edge == Edge::Rising ? a.first_rise_at : a.first_fall_at;
  const auto& at_b = edge == Edge::Rising ? b.first_rise_at : b.first_fall_at;
  if (!at_a || !at_b || !sample_interval_s) return r;
  const double delay = *at_b - *at_a;
  r.delay_s = delay * *sample_interval_s;
  if (a.period_samples && *a.period_samples > 0) {
    double deg = std::fmod(delay / *a.period_samples * 360.0, 360.0);
    if (deg > 180) deg -= 360;
    if (deg <= -180) deg += 360;
    r.phase_deg = deg;
  }
  return r;
}

const std::array<MeasurementField, kMeasurementFields> kMeasurementTable = {{
    {"min_v", "Min", "V", &Measurements::min_v},
    {"max_v", "Max", "V", &Measurements::max_v},
    {"vpp_v", "Pk-Pk", "V", &Measurements::vpp_v},
    {"top_v", "Top", "V", &Measurements::top_v},
    {"base_v", "Base", "V", &Measurements::base_v},
    {"amplitude_v", "Ampl", "V", &Measurements::amplitude_v},
    {"mean_v", "Mean", "V", &Measurements::mean_v},
    {"rms_v", "RMS", "V", &Measurements::rms_v},
    {"cycle_mean_v", "CycMean", "V", &Measurements::cycle_mean_v},
    {"cycle_rms_v", "CycRMS", "V", &Measurements::cycle_rms_v},
    {"frequency_hz", "Freq", "Hz", &Measurements::frequency_hz},
    {"period_s", "Period", "s", &Measurements::period_s},
    {"rise_time_s", "Rise", "s", &Measurements::rise_s},
    {"fall_time_s", "Fall", "s", &Measurements::fall_s},
    {"positive_width_s", "+Width", "s", &Measurements::positive_width_s},
    {"negative_width_s", "-Width", "s", &Measurements::negative_width_s},
    {"positive_duty_pct", "+Duty", "%", &Measurements::positive_duty_pct},
    {"overshoot_pct", "Ovshoot", "%", &Measurements::overshoot_pct},
}};

const MeasurementField* measurement_field(const char* name) {
  for (const MeasurementField& f : kMeasurementTable)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

std::string engineering_text(const std::optional<double>& v, const char* unit, int digits) {
  if (!v || !std::isfinite(*v)) return "";
  const bool prefixed = std::strcmp(unit, "%") != 0 && std::strcmp(unit, "deg") != 0;
  static const char* kPrefix[] = {"p", "n", "u", "m", "", "k", "M", "G"};
  digits = std::clamp(digits, 1, 6);
  double a = std::fabs(*v);
  int p = 4;
  if (a < 1e-12) return std::string("0") + unit;
  if (prefixed) {
    while (a >= 1000 && p < 7) a /= 1000, ++p;
    while (a < 1 && p > 0) a *= 1000, --p;
  }
  auto decimals_for = [digits](double x) {
    const int whole = x < 10 ? 1 : x < 100 ? 2 : x < 1000 ? 3 : 4;
    return std::max(0, digits - whole);
  };
  int decimals = decimals_for(a);
  // A value that rounds up to the next power of ten shows one decimal less, or, at 1000,
  // takes the next prefix.
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(a * scale) / scale;
  if (prefixed && rounded >= 1000 && p < 7) {
    a /= 1000, ++p;
    decimals = digits - 1;
  } else {
    decimals = decimals_for(rounded);
  }
  char text[48];
  std::snprintf(text, sizeof text, "%s%.*f%s%s", *v < 0 ? "-" : "", decimals, a, kPrefix[p],
                unit);
  return text;
}

}  // namespace records
