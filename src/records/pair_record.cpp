// Measurements over minimum, maximum pairs.
#include "records/pair_record.h"

#include "records/channel_record.h"

#include <algorithm>
#include <vector>

namespace records {

Measurements measure_pairs(const int16_t* levels, size_t n, const RecordScale& scale, Gate gate) {
  const size_t pairs = std::min(n / 2, kPairsPerRecord);
  if (pairs == 0) return Measurements{};
  // The midpoints in half levels, so that no rounding moves them; the scale follows.
  std::vector<int16_t> mid(pairs);
  int16_t lo = levels[0], hi = levels[1];
  for (size_t k = 0; k < pairs; ++k) {
    const int16_t a = levels[2 * k], b = levels[2 * k + 1];
    mid[k] = static_cast<int16_t>(a + b);
    lo = std::min({lo, a, b});
    hi = std::max({hi, a, b});
  }
  RecordScale half = scale;
  if (half.volts_per_div) *half.volts_per_div /= 2;
  half.ground_level = 2 * scale.ground_level;
  if (half.sample_interval_s) *half.sample_interval_s *= 2;
  const Gate pair_gate{gate.first / 2, gate.end == SIZE_MAX ? SIZE_MAX : gate.end / 2};
  Measurements m = measure(mid.data(), pairs, half, pair_gate);
  // Places in samples, as for any record (the figures between channels).
  for (std::vector<double>* edges : {&m.rises_at, &m.falls_at})
    for (double& at : *edges) at *= 2;
  if (m.period_samples) *m.period_samples *= 2;
  if (scale.volts_per_div) {
    const double per_level = *scale.volts_per_div / kLevelsPerDivision;
    m.min_v = (lo - scale.ground_level) * per_level;
    m.max_v = (hi - scale.ground_level) * per_level;
    m.vpp_v = (hi - lo) * per_level;
  }
  return m;
}

Measurements measure_record(const ChannelRecord& r, size_t n, const RecordScale& scale,
                            Gate gate) {
  return r.acquisition.pairs ? measure_pairs(r.levels.data(), n, scale, gate)
                             : measure(r.levels.data(), n, scale, gate);
}

}  // namespace records
