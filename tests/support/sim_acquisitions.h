// Finding which acquisition of the simulated instrument a saved record came from: the running
// instrument's acquisitions follow the clock, so a test knows the record only by its levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/signals.h"

namespace testing_sim {

// The first acquisition, below `limit`, whose record of channel `ch` has exactly `levels`.
inline std::optional<uint64_t> acquisition_of(const sim::SignalGenerator& g, size_t ch,
                                              const std::vector<int>& levels,
                                              uint64_t limit = 50000) {
  if (levels.size() != sim::kRecordLength) return std::nullopt;
  for (uint64_t a = 0; a < limit; ++a) {
    const sim::Record r = g.record(ch, a);
    size_t i = 0;
    while (i < sim::kRecordLength && levels[i] == r[i]) ++i;
    if (i == sim::kRecordLength) return a;
  }
  return std::nullopt;
}

}  // namespace testing_sim
