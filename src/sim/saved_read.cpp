// Reading the saved files back: "# name,value" lines, then the header row and one
// "index,time_s,level,volts" row a sample. Settings go through the scenario's own keys, so
// a file's value is checked as a scenario file's would be.
#include "sim/saved_read.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/file_access.h"
#include "base/text.h"
#include "formats/file_names.h"
#include "sim/signals.h"

namespace sim {
namespace {

// A record file holds 2500 rows of about 40 characters and a few dozen comment lines.
constexpr size_t kMaxSavedFile = 1u << 20;

// A path that cannot be looked at for a reason other than its absence (no access, a loop
// of links) is an error of its own, not "no saved read there".
void check_reachable(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR)
    throw SavedReadError(base::echo_text(path) + ": " + std::strerror(errno));
}

// The stamp of the latest read in a directory (names sort by time); empty when none.
std::string latest_stamp(const std::string& dir) {
  std::string best;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) throw SavedReadError(base::echo_text(dir) + ": " + std::strerror(errno));
  while (dirent* e = readdir(d)) {
    formats::ReadFileKind kind;
    const auto read = formats::ReadLayout::of_file(e->d_name, &kind);
    if (read && kind == formats::ReadFileKind::kChannel && read->stamp() > best)
      best = read->stamp();
  }
  closedir(d);
  return best;
}

// "DIR/STAMP" of a path that names a read by its stamp or by one of its files.
std::string read_prefix(const std::string& path) {
  if (base::is_directory(path)) {
    const std::string stamp = latest_stamp(path);
    return stamp.empty() ? std::string() : path + "/" + stamp;
  }
  if (const auto read = formats::ReadLayout::of_file(path)) return read->prefix();
  const std::string png = formats::read_file_tail(formats::ReadFileKind::kScreen);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.size() > png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0)
    return path.substr(0, path.size() - png.size());
  return path;
}

// "FILE:LINE: reason".
[[noreturn]] void refuse(const std::string& path, size_t line, const std::string& why) {
  throw SavedReadError(path + ":" + std::to_string(line) + ": " + why);
}

// A whole number from -128 to 127, written as the viewer writes it.
bool level_from(const std::string& cell, int8_t* out) {
  if (cell.empty() || cell.size() > 4) return false;
  size_t i = cell[0] == '-' ? 1 : 0;
  if (i == cell.size()) return false;
  long v = 0;
  for (; i < cell.size(); ++i) {
    if (cell[i] < '0' || cell[i] > '9') return false;
    v = v * 10 + (cell[i] - '0');
  }
  if (cell[0] == '-') v = -v;
  if (v < -128 || v > 127) return false;
  *out = static_cast<int8_t>(v);
  return true;
}

// A count of points from 0 to kRecordLength.
bool count_from(const std::string& text, size_t* out) {
  if (text.empty() || text.size() > 4) return false;
  size_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + size_t(c - '0');
  }
  if (v > kRecordLength) return false;
  *out = v;
  return true;
}

// The cells of a row into `cells`, which keeps its room from row to row: a file's 2500 rows
// cost no allocation each.
void cells_of(const std::string& row, std::vector<std::string>& cells) {
  size_t n = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = row.find(',', from);
    if (n == cells.size()) cells.emplace_back();
    cells[n++].assign(row, from, comma == std::string::npos ? std::string::npos : comma - from);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  cells.resize(n);
}

SavedChannel read_saved_file(const std::string& path, size_t channel) {
  std::string text, why;
  if (!base::read_small_file(path, kMaxSavedFile, "larger than any record tdsview writes", &text, &why))
    throw SavedReadError(why);
  SavedChannel f;
  f.channel = channel;
  f.file = path;
  f.levels.assign(kRecordLength, 0);
  std::string line;
  std::vector<std::string> cells;
  size_t at = 0;          // the line number of `line`
  bool header = false;
  bool pairs = false;     // pair,time_s,min_level,max_level,...: two levels a row
  size_t rows = 0;
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    line.assign(text, from, end - from);
    from = end + 1;
    ++at;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      if (line.rfind("# ", 0) == 0) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos) f.fields[line.substr(2, comma - 2)] = line.substr(comma + 1);
        continue;
      }
      pairs = line == "pair,time_s,min_level,max_level,min_v,max_v";
      if (!pairs && line != "index,time_s,level,volts")
        refuse(path, at, "not a saved record: no header row");
      header = true;
      const std::string points = f.field("points");
      if (f.fields.count("points") && !count_from(points, &f.points))
        refuse(path, at, "\"# points," + points + "\" is no count of points");
      f.damage = f.field("damaged");
      if (f.fields.count("damaged") && f.damage.empty()) f.damage = "damaged";
      continue;
    }
    const size_t want_rows = pairs ? kRecordLength / 2 : kRecordLength;
    const size_t per_row = pairs ? 2 : 1;
    if (rows == want_rows) refuse(path, at, "more than " + std::to_string(want_rows) + " rows");
    cells_of(line, cells);
    if (cells.size() != 2 + 2 * per_row)
      refuse(path, at, "a row has " + std::to_string(2 + 2 * per_row) + " cells, this one " +
                           std::to_string(cells.size()));
    if (cells[0] != std::to_string(rows))
      refuse(path, at, "row \"" + cells[0] + "\" where row " + std::to_string(rows) + " belongs");
    for (size_t k = 0; k < per_row; ++k) {
      const size_t i = rows * per_row + k;
      const std::string& cell = cells[2 + k];
      // A pair is saved only when both of its samples came.
      const bool came = pairs ? rows * 2 + 1 < f.points : i < f.points;
      if (came) {
        if (!level_from(cell, &f.levels[i]))
          refuse(path, at, "level \"" + cell + "\" is not a whole number from -128 to 127");
      } else if (!cell.empty()) {
        refuse(path, at, "a level behind \"# points," + std::to_string(f.points) + "\"");
      }
    }
    ++rows;
  }
  if (at == 0) refuse(path, 1, "empty file");
  if (!header) refuse(path, at, "not a saved record: no header row");
  const size_t want_rows = pairs ? kRecordLength / 2 : kRecordLength;
  if (rows != want_rows)
    refuse(path, at, std::to_string(want_rows) + " rows expected, " + std::to_string(rows) +
                         " found");
  return f;
}

// Sets scenario `key` from the file's field `name` when the field has a value.
void take(Scenario& s, const SavedChannel& f, const std::string& path, const char* name,
          const std::string& key) {
  auto it = f.fields.find(name);
  if (it == f.fields.end() || it->second.empty()) {
    s.unread.insert(key);   // never read: the replies leave it out
    return;
  }
  s.unread.erase(key);
  try {
    set_scenario_key(s, key, it->second);
  } catch (const ScenarioError& e) {
    throw SavedReadError(path + ": " + name + ": " + e.what());
  }
}

}  // namespace

std::vector<std::string> saved_read_files(const std::string& path) {
  check_reachable(path);
  const std::string prefix = read_prefix(path);
  std::vector<std::string> files;
  for (unsigned ch = 0; ch < 4 && !prefix.empty(); ++ch) {
    const std::string file = prefix + formats::read_file_tail(formats::ReadFileKind::kChannel, ch);
    if (base::present(file)) files.push_back(file);
  }
  if (files.empty()) throw SavedReadError(path + ": no saved read there");
  struct stat st{};
  if (lstat(formats::incomplete_marker(prefix).c_str(), &st) == 0)
    throw SavedReadError(base::echo_text(prefix) + ": the save of this read was cut before all its files "
                        "were in place (" + base::echo_text(formats::incomplete_marker(prefix)) + ")");
  return files;
}

std::vector<SavedChannel> load_saved_read(const std::string& path) {
  std::vector<SavedChannel> read;
  for (const std::string& file : saved_read_files(path)) {
    unsigned channel = 0;
    formats::read_file_kind(file, &channel);
    read.push_back(read_saved_file(file, channel));
  }
  return read;
}

void apply_saved_read(Scenario& s, const std::string& path) {
  apply_saved_read(s, load_saved_read(path));
}

void apply_saved_read(Scenario& s, const std::vector<SavedChannel>& read) {
  for (ChannelSetup& c : s.channel) c.on = false;
  for (const SavedChannel& f : read) {
    const size_t ch = f.channel;
    const std::string& file = f.file;
    const std::string n = "ch" + std::to_string(ch + 1) + ".";
    take(s, f, file, "probe", n + "probe");
    take(s, f, file, "volts_per_div", n + "scale");
    take(s, f, file, "position_div", n + "position");
    take(s, f, file, "coupling", n + "coupling");
    take(s, f, file, "bandwidth_limit", n + "bandwidth");
    take(s, f, file, "invert", n + "invert");
    take(s, f, file, "time_per_div_s", "horizontal.scale");
    take(s, f, file, "horizontal_position_s", "horizontal.position");
    take(s, f, file, "trigger_source", "trigger.source");
    take(s, f, file, "trigger_level_v", "trigger.level");
    // The mode the read was made in, so that its preamble says pairs again.
    auto mode = f.fields.find("acquire_mode");
    if (mode != f.fields.end() && !mode->second.empty()) {
      std::string word = mode->second;
      word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
      SavedChannel cleaned;
      cleaned.fields["acquire_mode"] = word;
      take(s, cleaned, file, "acquire_mode", "acquire.mode");
    }
    s.channel[ch].on = true;
    s.channel[ch].saved = f.levels;
  }
}

}  // namespace sim
