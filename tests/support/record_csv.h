// Reads back saved records the simple way a script would: the CSV files' "# name,value"
// comment lines into a table, then the header row and the data rows split at commas; and
// lists what a save directory holds.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_records {

struct RecordCsv {
  std::vector<std::string> comments;          // every comment line, "#" and all
  std::map<std::string, std::string> fields;  // "# name,value" lines
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  bool well_formed = true;   // false: a data line before the header or a comment after it

  // A field as a number; nothing when it is empty or not a number.
  std::optional<double> number(const std::string& name) const {
    auto it = fields.find(name);
    if (it == fields.end() || it->second.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return v;
  }
};

// The level column (the third) of every row; an empty cell counts as a level no record has.
inline std::vector<int> levels_of(const RecordCsv& csv) {
  std::vector<int> levels;
  for (const auto& row : csv.rows)
    levels.push_back(row.size() > 2 && !row[2].empty() ? std::atoi(row[2].c_str()) : 1000);
  return levels;
}

inline std::vector<std::string> split_commas(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.push_back("");
  return cells;
}

inline RecordCsv parse_record_csv(const std::string& text) {
  RecordCsv r;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') {
      if (!r.header.empty()) r.well_formed = false;
      r.comments.push_back(line);
      const std::string body = line.size() > 2 ? line.substr(2) : std::string();
      const size_t comma = body.find(',');
      if (comma != std::string::npos) r.fields[body.substr(0, comma)] = body.substr(comma + 1);
    } else if (r.header.empty()) {
      r.header = split_commas(line);
    } else {
      r.rows.push_back(split_commas(line));
    }
  }
  if (r.header.empty()) r.well_formed = false;
  return r;
}

// Whether `name` is a channel's own CSV file (STAMP-CHn.csv), not the read's or a view's.
inline bool is_channel_csv(const std::string& name) {
  return name.size() > 8 && name.compare(name.size() - 8, 3, "-CH") == 0 &&
         name[name.size() - 5] >= '1' && name[name.size() - 5] <= '4' &&
         name.compare(name.size() - 4, 4, ".csv") == 0;
}

// The names of the files in `dir` that end with `ending`, sorted (by stamp, then channel).
inline std::vector<std::string> files_in(const std::string& dir, const std::string& ending) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > ending.size() && n.compare(n.size() - ending.size(), ending.size(), ending) == 0)
        names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string read_text_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The names in `dir` (not recursive, no "." and ".."), sorted; none when it cannot be read.
inline std::vector<std::string> sorted_names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_records
