// Time stamps in and out of text.
#include "records/stamp.h"

#include <cctype>
#include <cstdio>

namespace records {

Stamp stamp_from_tm(const std::tm& t, int millisecond) {
  Stamp s;
  s.year = t.tm_year + 1900;
  s.month = t.tm_mon + 1;
  s.day = t.tm_mday;
  s.hour = t.tm_hour;
  s.minute = t.tm_min;
  s.second = t.tm_sec;
  s.millisecond = millisecond;
  return s;
}

std::string stamp_text(const Stamp& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", s.year, s.month, s.day,
                s.hour, s.minute, s.second, s.millisecond);
  return text;
}

std::string stamp_iso_text(const Stamp& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", s.year, s.month, s.day,
                s.hour, s.minute, s.second, s.millisecond);
  return text;
}

bool parse_stamp_text(std::string_view text, Stamp* s) {
  static constexpr std::string_view kForm = "dddddddd-dddddd-ddd";
  if (text.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i)
    if (kForm[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != '-')
      return false;
  if (s != nullptr) {
    const auto number = [&text](size_t at, size_t n) {
      int v = 0;
      for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
      return v;
    };
    s->year = number(0, 4);
    s->month = number(4, 2);
    s->day = number(6, 2);
    s->hour = number(9, 2);
    s->minute = number(11, 2);
    s->second = number(13, 2);
    s->millisecond = number(16, 3);
  }
  return true;
}

}  // namespace records
