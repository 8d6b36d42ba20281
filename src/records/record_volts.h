// A record's samples as volts, for the computations that need numbers rather than levels
// (spectrum, math, XY). Only what can be trusted: nothing when the scale or the ground was
// not read or the block did not frame; an incomplete read gives the samples that came.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"

namespace records {

struct RecordVolts {
  std::vector<double> volts;   // volts above the channel's ground, the samples that came
  double volts_per_div = 0;
  bool whole = false;          // every sample of the record came
  std::string why_not;         // non-empty when no volts could be made (volts then empty)
};

RecordVolts record_volts(const ChannelRecord& r);

}  // namespace records
