// The instrument's facts that every room works with: what a record holds, how its waveform
// block looks on the line, what its samples and divisions mean. They are the instrument's,
// not ours to choose, so they are written here once.
#pragma once

namespace base {

// The instrument's name, as files and titles give it.
constexpr const char* kInstrumentName = "TDS2024";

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
