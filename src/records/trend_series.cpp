// Bounded series of the run's measurements.
#include "records/trend_series.h"

#include <algorithm>
#include <cmath>

namespace records {

void TrendSeries::add(double t_s, const ReadMeasurements& m) {
  if (!start_s_) start_s_ = t_s;
  const double t = t_s - *start_s_;
  ++reads_;
  for (unsigned ch = 0; ch < 4; ++ch) {
    if (!m.channel[ch]) continue;
    for (size_t f = 0; f < kMeasurementFields; ++f) {
      const auto& v = (*m.channel[ch]).*kMeasurementTable[f].value;
      if (!v || !std::isfinite(*v)) continue;
      std::vector<TrendPoint>& s = series_[ch][f];
      if (s.capacity() < kTrendPoints) s.reserve(kTrendPoints);
      if (s.size() == kTrendPoints) {
        for (size_t i = 0; i < kTrendPoints / 2; ++i) {
          const TrendPoint& a = s[2 * i];
          const TrendPoint& b = s[2 * i + 1];
          s[i] = TrendPoint{a.t_s, std::min(a.low, b.low), std::max(a.high, b.high)};
        }
        s.resize(kTrendPoints / 2);
      }
      s.push_back(TrendPoint{t, *v, *v});
    }
  }
}

void TrendSeries::clear() {
  for (auto& ch : series_)
    for (auto& s : ch) s.clear();
  start_s_.reset();
  reads_ = 0;
}

}  // namespace records
