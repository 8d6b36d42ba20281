// The CSV file of one channel's record. "#" comment lines give the instrument (its model,
// or "unknown" where it did not name itself; its serial number and firmware), the channel,
// the time of the read, every setting and the measurements, one "# name,value" each, always
// the same lines in the same order (a value not read or not measurable is left empty; the
// measurements are those of kMeasurementTable, over the whole record, then the delay and
// phase against the read's first channel); then the header row
// "index,time_s,level,volts" and one row per sample. Time counts from the trigger point;
// volts are measured from the channel's ground level.
//
// A record that is not whole says so after those lines, before the header row: a read that
// a key ended has "# points,N" (the first N samples came; the rows after them have empty
// level and volts, and the measurements cover the N); a block that did not frame has
// "# damaged,why" (its levels are as they came, its volts and measurements empty).
//
// The acquisition lines tell how the read relates to the instrument's acquisitions: its mode
// (sample, peak detect, average and its count), whether it was held (held by the viewer,
// already stopped, single sequence, free running, not answered) and the instrument's
// acquisition count. A peak-detect record ("# point_format,ENV") has the header row
// "pair,time_s,min_level,max_level,min_v,max_v" and one row per (minimum, maximum) pair,
// timed at the start of the two sample intervals it covers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"

namespace formats {

constexpr const char* kCsvHeader = "index,time_s,level,volts";
constexpr const char* kCsvPairHeader = "pair,time_s,min_level,max_level,min_v,max_v";
// Comment lines before the header row of a whole record.
// The lines after the measurements: the channel the delays are measured against, then the
// delay and phase of this channel against it on rising and on falling edges.
constexpr int kCsvBetweenLines = 5;
// The acquisition's lines (mode, average count, hold, count, point format).
constexpr int kCsvAcquisitionLines = 5;
// The line naming the read's setup file.
constexpr int kCsvSetupLines = 1;
constexpr int kCsvCommentLines =
    18 + kCsvAcquisitionLines + kCsvSetupLines + int(records::kMeasurementFields) + kCsvBetweenLines;

// Significant digits of the time column: enough to tell neighbouring samples apart far from
// t = 0.
constexpr int kTimeDigits = 9;

// One "# name,value" line of a saved record. `shared` fields belong to the whole read (the
// instrument, the time base, the trigger), the others to the channel.
struct RecordField {
  const char* name;
  std::string value;
  bool shared = false;
};

// `reference`: the first channel of the same read, against which delay and phase are
// measured; without one (a read of a single channel) those fields are left empty.

// The record's comment fields in the order the CSV file gives them.
std::vector<RecordField> record_fields(const records::ChannelRecord& r,
                                       const records::ChannelRecord* reference = nullptr);

std::string csv_text(const records::ChannelRecord& r,
                     const records::ChannelRecord* reference = nullptr);

}  // namespace formats
