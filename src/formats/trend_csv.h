// The trend file of a logging run: one CSV file with a row per read, written as the run
// goes. "#" lines first name the run (the program, the instrument, when it began, the
// condition, the limits, the mask); then the header row and the rows:
//
//   time          the read's end, local time, ISO 8601 to the millisecond
//   read          the read's number in the run, from 1
//   acquisition   the instrument's acquisition count, empty when not known
//   mode, hold    how it was acquired: "sample", "peak detect", "average"; "held by the
//                 viewer", "already stopped", "single sequence", "free running", ...
//   whole         1 when every record came whole, else 0 (then no statistics counted it)
//   counted       1 when the statistics counted it (whole, of an acquisition not counted)
//   CHn.NAME      each measurement of kMeasurementTable of each channel (CH1.frequency_hz),
//                 over the whole record; empty for a channel not in the read
//   met           the conditions of --save-when that held, with their values
//   result        "pass" or "fail" against the limits and the mask; empty without them
//   failures      why it failed, "; " between failures
//   files         the files saved for it, separated by blanks; empty when none were
//
// pandas reads it with read_csv(path, comment="#"), a spreadsheet as any CSV file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/read_statistics.h"

namespace formats {

struct TrendRow {
  std::string time;
  uint64_t read = 0;
  records::AcquisitionFields acquisition;
  bool whole = false;
  bool counted = false;
  records::ReadMeasurements measured;
  std::string met;
  std::string result;
  std::vector<std::string> failures;
  std::vector<std::string> files;
};

// The "#" lines: each (name, value) as "# name,value".
std::string trend_comment_lines(const std::vector<std::pair<std::string, std::string>>& run);
std::string trend_header_line();
std::string trend_row_line(const TrendRow& row);
// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string csv_cell(const std::string& text);

}  // namespace formats
