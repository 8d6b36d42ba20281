// Statistics over many reads: for every measurement of every channel, the count, minimum,
// maximum, mean and standard deviation of its values since the statistics were reset
// (Welford's running mean and sum of squared deviations, so nothing grows with the run).
// Only whole reads count: a read with a record cut short or damaged adds nothing, and a
// read of an acquisition already counted (the instrument stopped, the same saved read
// shown again) is not counted twice.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"
#include "records/measurements.h"

namespace records {

// The measurements the files give of a record: over every sample that came, with no volts
// without the ground position read, and none of a damaged block.
Measurements measure_whole(const ChannelRecord& r);

// The measurements of one read, by channel; a channel not in the read has none.
struct ReadMeasurements {
  std::array<std::optional<Measurements>, 4> channel;
};
ReadMeasurements measure_read(const std::vector<ChannelRecord>& read);

// Whether every record of a read came whole (every point, framed).
bool read_is_whole(const std::vector<ChannelRecord>& read);

// One value's running statistics.
class RunningStat {
 public:
  void add(double v);
  uint64_t count() const { return n_; }
  std::optional<double> min() const { return n_ ? std::optional<double>(min_) : std::nullopt; }
  std::optional<double> max() const { return n_ ? std::optional<double>(max_) : std::nullopt; }
  std::optional<double> mean() const { return n_ ? std::optional<double>(mean_) : std::nullopt; }
  // The sample standard deviation (n - 1); nothing below two values.
  std::optional<double> stddev() const;

 private:
  uint64_t n_ = 0;
  double mean_ = 0, m2_ = 0, min_ = 0, max_ = 0;
};

// The statistics a condition or a page can ask for, by name ("count", "min", "max",
// "mean", "stddev").
enum class StatKind : uint8_t { kCount, kMin, kMax, kMean, kStddev };
constexpr size_t kStatKinds = 5;
const char* stat_name(StatKind k);
std::optional<double> stat_value(const RunningStat& s, StatKind k);

class ReadStatistics {
 public:
  // What became of a read offered.
  enum class Taken { kCounted, kNotWhole, kSameAcquisition };
  // Counts `read` (records of one read) once: not when it is not whole or it is of the
  // acquisition counted last.
  Taken add(const std::vector<ChannelRecord>& read, const ReadMeasurements& measured);
  void reset();

  uint64_t reads() const { return reads_; }
  // Since the last reset (the generation grows with every change).
  uint64_t generation() const { return generation_; }
  const RunningStat& of(unsigned channel, size_t field) const { return stats_[channel][field]; }

 private:
  // What tells one acquisition from another: the instrument's count and how it was held,
  // and the read's time for a saved read shown again.
  struct Acquisition {
    std::string hold;
    std::optional<uint64_t> count;
    Stamp read_at;
    uint16_t channels = 0;
  };
  static bool same_acquisition(const Acquisition& last, const Acquisition& now);

  std::array<std::array<RunningStat, kMeasurementFields>, 4> stats_{};
  uint64_t reads_ = 0;
  uint64_t generation_ = 0;
  std::optional<Acquisition> last_;
};

}  // namespace records
