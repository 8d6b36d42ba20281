// Automatic measurements of one channel's record: extremes, mean and RMS in volts, and
// frequency and period from the rising crossings of the level midway between the extremes.
// A measurement that cannot be made (the scale was not read, the record holds no full
// period) is left empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace records {

constexpr double kLevelsPerDivision = 25.0;

// How sample levels turn into volts and sample indexes into seconds.
struct RecordScale {
  std::optional<double> volts_per_div;     // nothing when not read
  double ground_level = 0;                 // sample level of 0 V (62.5 for 2.5 divisions)
  std::optional<double> sample_interval_s; // nothing when the time base was not read
};

struct Measurements {
  std::optional<double> min_v, max_v, vpp_v, mean_v, rms_v;
  std::optional<double> frequency_hz, period_s;
};

// Mean time between rising crossings of the mid level, in samples. A crossing counts only
// once the record has been a fifth of its peak-to-peak (at least one level) below the mid
// level and then as far above it, so that noise around the mid level adds no crossings. The
// crossing's place is interpolated between the two samples on either side of the mid level.
// Nothing when fewer than two crossings are found or the record swings less than 3 levels.
std::optional<double> period_in_samples(const int16_t* levels, size_t n);

Measurements measure(const int16_t* levels, size_t n, const RecordScale& scale);

}  // namespace records
