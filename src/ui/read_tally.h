// What the session keeps of the reads beyond the last one: the statistics since they were
// reset (L), the trend of the run, the passes and failures against the limits and the mask,
// and the measurement the statistics page and the trend view show (J on either). The logger fills
// it; the strip and the views show it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/read_mask.h"
#include "records/read_statistics.h"
#include "records/trend_series.h"

namespace ui {

struct ReadTally {
  records::ReadStatistics stats;
  records::TrendSeries trend;
  bool judging = false;                  // limits or a mask judge the reads
  uint64_t passed = 0, failed = 0;
  const records::ReadMask* mask = nullptr;   // drawn over the traces
  size_t field = 10;                     // index into kMeasurementTable (frequency)
  uint64_t generation = 0;               // grows with every change

  void next_field() {
    field = (field + 1) % records::kMeasurementFields;
    ++generation;
  }
  void reset_statistics() {
    stats.reset();
    ++generation;
  }
};

}  // namespace ui
