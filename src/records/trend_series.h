// Every measurement of every channel against time over a run, in a bounded memory: up to
// kTrendPoints points a series; when full, neighbouring points merge in pairs, each keeping
// the first time and the lowest and highest value of the two, so a run of any length keeps
// its whole span at a coarser step.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "records/read_statistics.h"

namespace records {

constexpr size_t kTrendPoints = 512;

struct TrendPoint {
  double t_s = 0;   // seconds since the run's first read
  double low = 0, high = 0;
};

class TrendSeries {
 public:
  // A read at `t_s` seconds (of any clock; the first read's time is the run's start).
  void add(double t_s, const ReadMeasurements& m);
  void clear();
  const std::vector<TrendPoint>& of(unsigned channel, size_t field) const {
    return series_[channel][field];
  }
  size_t reads() const { return reads_; }

 private:
  std::array<std::array<std::vector<TrendPoint>, kMeasurementFields>, 4> series_;
  std::optional<double> start_s_;
  size_t reads_ = 0;
};

}  // namespace records
