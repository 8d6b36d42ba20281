// Running statistics of the measurements over the reads of a run.
#include "records/read_statistics.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "records/pair_record.h"

namespace records {

Measurements measure_whole(const ChannelRecord& r) {
  if (!r.damage.empty()) return Measurements{};
  RecordScale scale = record_scale(r);
  if (!position_div(r)) scale.volts_per_div.reset();
  return measure_record(r, std::min(r.points, r.levels.size()), scale);
}

ReadMeasurements measure_read(const std::vector<ChannelRecord>& read) {
  ReadMeasurements m;
  for (const ChannelRecord& r : read)
    if (r.channel < 4) m.channel[r.channel] = measure_whole(r);
  return m;
}

bool read_is_whole(const std::vector<ChannelRecord>& read) {
  if (read.empty()) return false;
  for (const ChannelRecord& r : read)
    if (!r.damage.empty() || r.points < r.levels.size() || r.levels.empty()) return false;
  return true;
}

void RunningStat::add(double v) {
  if (!std::isfinite(v)) return;
  if (n_ == 0) {
    min_ = max_ = v;
  } else {
    min_ = std::min(min_, v);
    max_ = std::max(max_, v);
  }
  ++n_;
  const double delta = v - mean_;
  mean_ += delta / double(n_);
  m2_ += delta * (v - mean_);
}

std::optional<double> RunningStat::stddev() const {
  if (n_ < 2) return std::nullopt;
  return std::sqrt(std::max(0.0, m2_ / double(n_ - 1)));
}

const char* stat_name(StatKind k) {
  switch (k) {
    case StatKind::kCount: return "count";
    case StatKind::kMin: return "min";
    case StatKind::kMax: return "max";
    case StatKind::kMean: return "mean";
    case StatKind::kStddev: return "stddev";
  }
  return "";
}

std::optional<double> stat_value(const RunningStat& s, StatKind k) {
  switch (k) {
    case StatKind::kCount: return double(s.count());
    case StatKind::kMin: return s.min();
    case StatKind::kMax: return s.max();
    case StatKind::kMean: return s.mean();
    case StatKind::kStddev: return s.stddev();
  }
  return std::nullopt;
}

bool ReadStatistics::same_acquisition(const Acquisition& last, const Acquisition& now) {
  if (last.channels != now.channels) return false;
  const auto t = [](const Stamp& s) {
    return std::make_tuple(s.year, s.month, s.day, s.hour, s.minute, s.second, s.millisecond);
  };
  // A saved read shown again is stamped by its own time at every read.
  if (t(last.read_at) == t(now.read_at)) return true;
  // A stopped instrument shows the same acquisition until its count moves.
  return now.hold == "already stopped" && last.hold == now.hold && now.count && last.count &&
         *now.count == *last.count;
}

ReadStatistics::Taken ReadStatistics::add(const std::vector<ChannelRecord>& read,
                                          const ReadMeasurements& measured) {
  if (!read_is_whole(read)) return Taken::kNotWhole;
  Acquisition now;
  now.hold = read.front().acquisition.hold;
  now.count = read.front().acquisition.count;
  now.read_at = read.front().read_at;
  for (const ChannelRecord& r : read) now.channels = uint16_t(now.channels | (1u << r.channel));
  if (last_ && same_acquisition(*last_, now)) return Taken::kSameAcquisition;
  last_ = now;
  for (unsigned ch = 0; ch < 4; ++ch) {
    if (!measured.channel[ch]) continue;
    for (size_t f = 0; f < kMeasurementFields; ++f)
      if (const auto& v = (*measured.channel[ch]).*kMeasurementTable[f].value)
        stats_[ch][f].add(*v);
  }
  ++reads_;
  ++generation_;
  return Taken::kCounted;
}

void ReadStatistics::reset() {
  stats_ = {};
  reads_ = 0;
  last_.reset();
  ++generation_;
}

}  // namespace records
