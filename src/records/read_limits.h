// Pass/fail limits on measurements (--limits FILE): one measure a line with its low and its
// high bound, either "-" for none, "#" to the end of a line a comment:
//
//   CH1.freq   950   1.05k      # the frequency between 950 Hz and 1.05 kHz
//   CH2.vpp    -     500m
//
// Measures and numbers as the conditions take them (read_condition.h), statistics included.
// A read passes when every measure lies within its bounds (bounds included); a measure that
// cannot be had (not measured, the channel not read) fails it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/read_condition.h"

namespace records {

struct Limit {
  MeasureRef measure;
  std::optional<double> low, high;
};

// The limits of a file's text; nothing, with "line N: position P: reason" in *why, for a
// line it cannot take. A text without any limit is refused too.
std::optional<std::vector<Limit>> parse_limits(const std::string& text, std::string* why);

// What a check found: nothing when the read passed, else one text per failure
// ("CH1.freq 2.00kHz above 1.05kHz", "CH3.freq not measured").
std::vector<std::string> check_limits(const std::vector<Limit>& limits,
                                      const ReadMeasurements& read, const ReadStatistics& stats);

}  // namespace records
