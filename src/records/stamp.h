// The time stamp of a read: "YYYYMMDD-HHMMSS-mmm", local time to the millisecond. It names
// every file of one read and is the record's own read time.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace records {

struct Stamp {
  int year = 1970;
  int month = 1;     // 1 to 12
  int day = 1;       // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;    // 0 to 60 (a leap second)
  int millisecond = 0;
};

Stamp stamp_from_tm(const std::tm& t, int millisecond);

// "20240517-140321-457"
std::string stamp_text(const Stamp& s);
// "2024-05-17T14:03:21.457", for the file's own record of the read time.
std::string stamp_iso_text(const Stamp& s);

// The stamp "YYYYMMDD-HHMMSS-mmm" that `text` is, whole; false for any other text (its
// digits are not checked for a date).
bool parse_stamp_text(std::string_view text, Stamp* s = nullptr);

}  // namespace records
