// The CSV file of a whole read: every channel of it in one table that spreadsheets, pandas,
// numpy and sigrok-cli load as it is.
//
// The header row comes first ("time_s,CH1,CH3": the time from the trigger point and one
// volts column per channel read, CH1 to CH4 in order), then one row per sample, then the
// "#" comment lines: what the read shared ("# time_per_div_s,0.0005") and each channel's
// settings and measurements ("# CH3 probe,10"), the same fields as the channel's own file.
// With the header first, numpy takes it for the names and skips the comments wherever they
// are; with the comments last, a spreadsheet's rows 2 to 2501 are the samples alone.
//
// A sample without volts (it never came, the block did not frame, the scale or the ground
// was not read) is written "nan": pandas, numpy and sigrok-cli's CSV input all read it as
// a missing float, while sigrok-cli refuses an empty field. It is never a value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/channel_record.h"

namespace formats {

// The read's records, one per channel read, in channel order; empty for none.
std::string read_csv_text(const std::vector<records::ChannelRecord>& read);

// The comment lines alone, from "# tdsview read" on.
std::string read_comment_lines(const std::vector<records::ChannelRecord>& read);

// "# CHn volts_as" of a record: whether its volts are as displayed (inverted) or as at the
// probe tip.
std::string volts_as_text(const records::ChannelRecord& r);

// A read's records rebuilt from its comment fields ("name" -> value for the shared ones,
// "CHn name" for the channels'). The levels are left for the caller. False with the reason.
struct ReadFields {
  std::vector<std::pair<std::string, std::string>> fields;   // in file order
};
bool records_from_fields(const ReadFields& f, std::vector<records::ChannelRecord>* read,
                         std::string* why);

// One comment line into `f`; "# tdsview read" adds nothing. False with the reason.
bool parse_comment_line(const std::string& line, ReadFields* f, std::string* why);

// Levels of a channel's samples from their volts: the saved volts undone by the record's
// scale and ground. A NaN volts value marks a sample that has no level (left 0).
// False when the volts cannot be levels of this record (scale or ground not read, a value
// out of the instrument's range or between levels).
bool levels_from_volts(const std::vector<double>& volts, records::ChannelRecord* r,
                       std::string* why);

// A read time as the files write it ("2026-12-20T10:15:00.000") into *s; an empty text is
// true and leaves *s as it was (the files did not say).
bool parse_stamp(const std::string& text, records::Stamp* s);

// The acquisition fields of a record ("acquire_mode", "average_count", "acquisition",
// "acquisition_count", "point_format") from `get`, which gives "" for a field not there;
// an empty field stays unknown. False with "name: reason" for a value that is none.
bool acquisition_from_fields(const std::function<std::string(const char*)>& get,
                             records::AcquisitionFields* out, std::string* why);

// A file that read_csv_text wrote, read back. False with "line N: reason".
bool parse_read_csv(const std::string& text, std::vector<records::ChannelRecord>* read,
                    std::string* why);

}  // namespace formats
