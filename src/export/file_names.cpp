// Time stamps and the file names built from them.
#include "export/file_names.h"

#include <cstdio>

namespace records {
namespace {

// Joins a directory and a name with exactly one "/" between them.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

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

std::string record_file_path(const std::string& dir, const Stamp& s, unsigned ch) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "-CH%u.csv", ch + 1);
  return join(dir, stamp_text(s) + tail);
}

std::string screen_file_path(const std::string& dir, const Stamp& s) {
  return join(dir, stamp_text(s) + ".png");
}

std::string read_csv_path(const std::string& dir, const Stamp& s) {
  return join(dir, stamp_text(s) + ".csv");
}

std::string sigrok_path(const std::string& dir, const Stamp& s) {
  return join(dir, stamp_text(s) + ".sr");
}

std::string view_file_path(const std::string& dir, const Stamp& s) {
  return join(dir, stamp_text(s) + "-view.png");
}

}  // namespace records
