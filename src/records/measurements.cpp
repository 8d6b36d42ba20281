// Measurements over the samples of a record: one pass for extremes and sums, a histogram for
// top and base, one pass over the reference levels for the edges.
#include "records/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace records {
namespace {

constexpr double kMinSwingSteps = 3;   // less is quantisation, not a signal
constexpr size_t kMaxBins = 4096;
constexpr double kNearExtremeSteps = 2;
// A level is the samples within 3 % of the range (at least 2 steps) either side of it; it is
// a level of its own when it holds 40 % of its half's samples. A sine holds a third of them
// within that reach of its crest, a triangle an eighth; a pulse's top nearly all.
constexpr double kLevelReach = 0.03;
constexpr double kClearShare = 0.4;

struct EdgeTimes {
  double t10, t50, t90;   // in samples from the record's start
};

// What the values of the gate hold, in their own unit (levels above ground, or volts).
struct Shape {
  double min = 0, max = 0, sum = 0, sum_sq = 0, top = 0, base = 0;
  bool top_held = false, base_held = false;   // a level of its own, not the extreme
  size_t count = 0;
  std::vector<EdgeTimes> rises, falls;
};

// A level of the upper (or lower) half of [min, max]: the band of the histogram, `reach` bins
// either side of its centre, that holds the most of the half's samples; the level is their
// mean. Among bands of equal count the one farthest out wins.
struct Band {
  double level = 0;
  double share = 0;   // of the half's samples
};

Band densest_band(const std::vector<uint32_t>& count, size_t from, size_t to, size_t reach,
                  bool upper, double min, double width) {
  Band best;
  // Running sums of the counts and of the counts times the bins' values, over [from, b).
  std::vector<uint64_t> n(to - from + 1, 0);
  std::vector<double> sum(to - from + 1, 0);
  for (size_t b = from; b < to; ++b) {
    n[b - from + 1] = n[b - from] + count[b];
    sum[b - from + 1] = sum[b - from] + double(count[b]) * (min + double(b) * width);
  }
  const uint64_t half = n.back();
  if (half == 0) return best;
  uint64_t best_count = 0;
  for (size_t c = from; c < to; ++c) {
    const size_t lo = (c - from > reach ? c - reach : from) - from;
    const size_t hi = std::min(to, c + reach + 1) - from;
    const uint64_t k = n[hi] - n[lo];
    if (k == 0 || k < best_count || (k == best_count && !upper)) continue;
    best_count = k;
    best.level = (sum[hi] - sum[lo]) / double(k);
  }
  best.share = double(best_count) / double(half);
  return best;
}

// Top and base: a level that holds a clear share of its half's samples (a pulse's flat top,
// which overshoot and ringing leave where it is), otherwise the extreme (a sine, a triangle,
// noise: shapes that hold no level, whose histogram's modes are noise that moves from read to
// read).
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
  // The bins of the lower half are those below the middle of [min, max].
  const double mid = (s.min + s.max) / 2;
  size_t split = 0;
  while (split < bins && s.min + double(split) * width < mid) ++split;
  const size_t reach = std::max(size_t(kNearExtremeSteps),
                                size_t(std::lround(kLevelReach * double(bins - 1))));
  const Band top = densest_band(count, split, bins, reach, true, s.min, width);
  const Band base = densest_band(count, 0, split, reach, false, s.min, width);
  s.top_held = top.share >= kClearShare;
  s.base_held = base.share >= kClearShare;
  s.top = s.top_held ? top.level : s.max;
  s.base = s.base_held ? base.level : s.min;
  // A level next to the extreme is no flat level of its own (a level that rounding splits
  // over two bins, a sine's crest): the extreme is the level.
  if (s.max - s.top <= kNearExtremeSteps * step) s.top = s.max;
  if (s.base - s.min <= kNearExtremeSteps * step) s.base = s.min;
}

// Where the way from sample p to p + 1 crosses `level`, interpolated. On a slow edge the
// samples climb one step at a time and each run of equal samples is the signal passing
// through that level's band (half a step either side); the middle of such a run is where the
// signal stood on the level, so the line runs between the runs' middles. A run that the edge
// entered or left by more than a step (a flat level, a jump) keeps its sample at the edge.
template <class Value>
double crossing(const Value& value, size_t first, size_t end, size_t p, double level,
                double step) {
  const double a = value(p), b = value(p + 1);
  double ta = double(p), tb = double(p + 1);
  const double d = b - a;
  auto one_step = [&](double x, double y) { return std::fabs(std::fabs(y - x) - step) < step / 2 &&
                                                   (y - x) * d > 0; };
  if (one_step(a, b)) {
    size_t s = p;
    while (s > first && value(s - 1) == a) --s;
    if (s > first && one_step(value(s - 1), a)) ta = (double(s) + double(p)) / 2;
    size_t e = p + 1;
    while (e + 1 < end && value(e + 1) == b) ++e;
    if (e + 1 < end && one_step(b, value(e + 1))) tb = (double(p + 1) + double(e)) / 2;
  }
  return ta + (level - a) / d * (tb - ta);
}

// Edges are found with hysteresis: a rising edge is the way from below `low` to above `high`,
// a falling one the way back; the state needs a level seen first, so an edge cut by the
// gate's start never counts. Its times are the crossings of 10, 50 and 90 % of the way from
// base to top: for a rise the last crossing of 10 % and of 50 % before it reaches `high` and
// the first of 90 % after (falls alike); a 10 % or 90 % it does not reach in its half-cycle
// is left out (NaN), so that edge has no rise or fall time.
template <class Value>
void find_edges(const Value& value, size_t first, size_t end, double step, double low,
                double high, Shape& s) {
  const double a = s.top - s.base;
  const double l10 = s.base + 0.1 * a, l50 = s.base + 0.5 * a, l90 = s.base + 0.9 * a;
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  enum { Unknown, Low, High } state = Unknown;
  constexpr size_t kNever = SIZE_MAX;
  size_t below10 = kNever, below50 = 0, above90 = kNever, above50 = 0, since = first;
  bool pending = false;   // the last edge still waits for its far level (90 % or 10 %)
  auto at = [&](size_t p, double level) { return crossing(value, first, end, p, level, step); };
  for (size_t i = first; i < end; ++i) {
    const double v = value(i);
    if (v < l10) below10 = i;
    if (v < l50) below50 = i;
    if (v > l90) above90 = i;
    if (v > l50) above50 = i;
    if (pending && state == High && v > l90) {
      s.rises.back().t90 = at(i - 1, l90);
      pending = false;
    } else if (pending && state == Low && v < l10) {
      s.falls.back().t10 = at(i - 1, l10);
      pending = false;
    }
    if (state != Low && v < low) {
      if (state == High) {
        s.falls.push_back({v < l10 ? at(i - 1, l10) : kNone, at(above50, l50),
                           above90 != kNever && above90 >= since ? at(above90, l90) : kNone});
        pending = v >= l10;
      }
      state = Low;
      since = i;
    } else if (state != High && v > high) {
      if (state == Low) {
        s.rises.push_back({below10 != kNever && below10 >= since ? at(below10, l10) : kNone,
                           at(below50, l50),
                           v > l90 ? at(i - 1, l90) : kNone});
        pending = v <= l90;
      }
      state = High;
      since = i;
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
  if (swings) {
    // Between two levels of their own an edge runs from 10 % to 90 %. A shape that holds no
    // level reaches its extremes only now and then (noise makes them), so its edges are
    // found 0.8 of its AC RMS either side of 50 %: a square's 10 % and 90 %, a sine's 21 %
    // and 79 %, and clear of noise that rides on a sine.
    const double a = s.top - s.base, mid = s.base + 0.5 * a;
    double reach = 0.4 * a;
    if (!s.top_held || !s.base_held) {
      const double mean = s.sum / double(s.count);
      const double ac = std::sqrt(std::max(0.0, s.sum_sq / double(s.count) - mean * mean));
      reach = std::min(reach, 0.8 * ac);
    }
    find_edges(value, first, end, step, mid - reach, mid + reach, s);
  }

  // Whole periods: rising crossings if there are two, else falling ones.
  const std::vector<EdgeTimes>& cycle = s.rises.size() >= 2 ? s.rises : s.falls;
  m.period_samples = mean_period(cycle);
  for (const EdgeTimes& e : s.rises) m.rises_at.push_back(e.t50);
  for (const EdgeTimes& e : s.falls) m.falls_at.push_back(e.t50);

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
    // Over the edges that reached both 10 % and 90 %.
    auto mean_of = [&](const std::vector<EdgeTimes>& e, bool rising) -> std::optional<double> {
      double sum = 0;
      size_t n = 0;
      for (const EdgeTimes& x : e) {
        if (std::isnan(x.t10) || std::isnan(x.t90)) continue;
        sum += rising ? x.t90 - x.t10 : x.t10 - x.t90;
        ++n;
      }
      if (n == 0) return std::nullopt;
      return sum / double(n) * t;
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
  const std::vector<double>& at_a = edge == Edge::Rising ? a.rises_at : a.falls_at;
  const std::vector<double>& at_b = edge == Edge::Rising ? b.rises_at : b.falls_at;
  if (at_a.empty() || at_b.empty() || !sample_interval_s) return r;
  // The other channel's edge nearest to the reference's first (the later of two as near).
  const double from = at_a.front();
  double delay = at_b.front() - from;
  for (const double t : at_b)
    if (std::fabs(t - from) <= std::fabs(delay)) delay = t - from;
  const bool periodic = a.period_samples && *a.period_samples > 0;
  // An edge further than a period of the reference is no edge of the same cycle.
  if (periodic && std::fabs(delay) > *a.period_samples) return r;
  r.delay_s = delay * *sample_interval_s;
  // Within half a period delay and phase say the same; past it (the other channel slower
  // than the reference) a phase would name another delay.
  if (periodic && std::fabs(delay) <= *a.period_samples / 2) {
    double deg = delay / *a.period_samples * 360.0;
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
