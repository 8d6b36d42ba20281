// The instrument's facts that every room works with: what a record holds, how its waveform
// block looks on the line, what its samples and divisions mean. They are the instrument's,
// not ours to choose, so they are written here once.
#pragma once

#include <string_view>

namespace base {

// The model the simulated instrument is unless told otherwise, as its identity gives it.
constexpr const char* kDefaultModel = "TDS 2024";

// The channels of a model of the family as its identity names it: the model number's last
// digit tells them ("TDS 2024", "TDS 2014", "TDS 2004B", "TDS 224": four; "TDS 2022",
// "TDS 1012B", "TDS 1001", "TDS 210": two). 0 for a name that is not the family's.
inline int model_channels(std::string_view model) {
  if (model.size() < 4 || (model.substr(0, 3) != "TDS" && model.substr(0, 3) != "TPS")) return 0;
  const size_t last = model.find_last_of("0123456789");
  if (last == std::string_view::npos || last < 3) return 0;
  return model[last] == '4' ? 4 : 2;
}

// Points of a whole record, a channel's acquisition.
constexpr int kRecordLength = 2500;
// The record's horizontal divisions and the points of one.
constexpr int kDivisions = 10;
constexpr int kPointsPerDivision = kRecordLength / kDivisions;
// The point a horizontal position of 0 puts at the trigger, t = 0.
constexpr int kRecordCentre = kRecordLength / 2;

// A whole record's waveform block as the instrument sends it: the header ":CURVE #42500"
// (13 bytes), one byte a point, the terminator.
constexpr int kBlockHeaderBytes = 13;
constexpr int kBlockBytes = kBlockHeaderBytes + kRecordLength + 1;

// A point is a signed 8-bit level of the ADC; 25 levels make a vertical division.
constexpr int kLowestLevel = -128;
constexpr int kHighestLevel = 127;
constexpr int kLevelsPerDivision = 25;

}  // namespace base
