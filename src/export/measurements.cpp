// Measurements over the samples of a record.
#include "export/measurements.h"

#include <algorithm>
#include <cmath>

namespace records {
namespace {

constexpr double kMinSwingLevels = 3;     // less is quantisation, not a signal
constexpr double kHysteresisShare = 0.2;  // of the peak-to-peak swing
constexpr double kMinHysteresisLevels = 1;

}  // namespace

std::optional<double> period_in_samples(const int16_t* levels, size_t n) {
  if (n < 2) return std::nullopt;
  const auto [lo_it, hi_it] = std::minmax_element(levels, levels + n);
  const double swing = double(*hi_it) - double(*lo_it);
  if (swing < kMinSwingLevels) return std::nullopt;
  const double mid = (double(*lo_it) + double(*hi_it)) / 2;
  const double hysteresis = std::max(swing * kHysteresisShare, kMinHysteresisLevels);
  const double low = mid - hysteresis;
  const double high = mid + hysteresis;

  bool armed = false;         // has been down at `low` since the last crossing
  size_t last_below = 0;      // last sample under the mid level while armed
  double first = 0, last = 0;
  size_t crossings = 0;
  for (size_t i = 0; i < n; ++i) {
    const double v = levels[i];
    if (v <= low) armed = true;
    if (!armed) continue;
    if (v < mid) {
      last_below = i;
    } else if (v >= high) {
      // levels[last_below] < mid <= levels[last_below + 1]
      const double a = levels[last_below];
      const double b = levels[last_below + 1];
      const double at = double(last_below) + (mid - a) / (b - a);
      if (crossings == 0) first = at;
      last = at;
      ++crossings;
      armed = false;
    }
  }
  if (crossings < 2) return std::nullopt;
  return (last - first) / double(crossings - 1);
}

Measurements measure(const int16_t* levels, size_t n, const RecordScale& scale) {
  Measurements m;
  if (n == 0) return m;
  if (scale.volts_per_div) {
    const double volts_per_level = *scale.volts_per_div / kLevelsPerDivision;
    const auto [lo_it, hi_it] = std::minmax_element(levels, levels + n);
    double sum = 0, sum_sq = 0;
    for (size_t i = 0; i < n; ++i) {
      const double above_ground = double(levels[i]) - scale.ground_level;
      sum += above_ground;
      sum_sq += above_ground * above_ground;
    }
    m.min_v = (double(*lo_it) - scale.ground_level) * volts_per_level;
    m.max_v = (double(*hi_it) - scale.ground_level) * volts_per_level;
    m.vpp_v = (double(*hi_it) - double(*lo_it)) * volts_per_level;
    m.mean_v = sum / double(n) * volts_per_level;
    m.rms_v = std::sqrt(sum_sq / double(n)) * volts_per_level;
  }
  if (scale.sample_interval_s) {
    if (const auto samples = period_in_samples(levels, n)) {
      m.period_s = *samples * *scale.sample_interval_s;
      m.frequency_hz = 1.0 / *m.period_s;
    }
  }
  return m;
}

}  // namespace records
