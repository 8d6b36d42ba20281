// Names of the files saved after a waveform read: one time stamp for all files of one read,
// "YYYYMMDD-HHMMSS-mmm", local time to the millisecond.
#pragma once

#include <ctime>
#include <string>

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

// DIR/STAMP-CHn.csv for channel index ch (0 = CH1); DIR/STAMP.png.
std::string record_file_path(const std::string& dir, const Stamp& s, unsigned ch);
std::string screen_file_path(const std::string& dir, const Stamp& s);
// DIR/STAMP.csv (the whole read), DIR/STAMP.sr (its sigrok session), DIR/STAMP-view.png (the
// window as it was seen).
std::string read_csv_path(const std::string& dir, const Stamp& s);
std::string sigrok_path(const std::string& dir, const Stamp& s);
std::string view_file_path(const std::string& dir, const Stamp& s);

}  // namespace records
