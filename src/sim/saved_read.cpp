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
#include <regex>
#include <sstream>

#include "sim/file_access.h"
#include "sim/signals.h"
#include "sim/text.h"

namespace sim {
namespace {

const std::regex kRecordName(R"((\d{8}-\d{6}-\d{3})-CH([1-4])\.csv)");

// A record file holds 2500 rows of about 40 characters and a few dozen comment lines.
constexpr size_t kMaxSavedFile = 1u << 20;

// A path that cannot be looked at for a reason other than its absence (no access, a loop
// of links) is an error of its own, not "no saved read there".
void check_reachable(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR)
    throw ScenarioError(echo_text(path) + ": " + std::strerror(errno));
}

bool is_directory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The stamp of the latest read in a directory (names sort by time); empty when none.
std::string latest_stamp(const std::string& dir) {
  std::string best;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) throw ScenarioError(echo_text(dir) + ": " + std::strerror(errno));
  while (dirent* e = readdir(d)) {
    std::cmatch m;
    if (std::regex_match(e->d_name, m, kRecordName) && m[1].str() > best) best = m[1].str();
  }
  closedir(d);
  return best;
}

// "DIR/STAMP" of a path that names a read by its stamp or by one of its files.
std::string read_prefix(const std::string& path) {
  if (is_directory(path)) {
    const std::string stamp = latest_stamp(path);
    return stamp.empty() ? std::string() : path + "/" + stamp;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(dir.size());
  std::smatch m;
  if (std::regex_match(name, m, kRecordName)) return dir + m[1].str();
  const std::string png = ".png";
  if (name.size() > png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0)
    return path.substr(0, path.size() - png.size());
  return path;
}

struct SavedFile {
  std::map<std::string, std::string> fields;
  std::vector<int8_t> levels;
};

SavedFile read_saved_file(const std::string& path) {
  std::string text, why;
  if (!read_small_file(path, kMaxSavedFile, "larger than any record tdsview writes", &text, &why))
    throw ScenarioError(why);
  std::istringstream in(text);
  SavedFile f;
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("# ", 0) == 0) {
      const size_t comma = line.find(',');
      if (comma != std::string::npos) f.fields[line.substr(2, comma - 2)] = line.substr(comma + 1);
    } else if (!header) {
      if (line.rfind("index,time_s,level,volts", 0) != 0)
        throw ScenarioError(path + ": not a saved record");
      header = true;
    } else if (f.levels.size() < kRecordLength) {
      // index,time_s,level,volts: the third cell; an empty one never came and stays 0.
      std::istringstream row(line);
      std::string cell;
      for (int i = 0; i < 3 && std::getline(row, cell, ','); ++i) {
      }
      long level = cell.empty() ? 0 : std::strtol(cell.c_str(), nullptr, 10);
      f.levels.push_back(static_cast<int8_t>(std::clamp(level, -128L, 127L)));
    }
  }
  f.levels.resize(kRecordLength, 0);
  return f;
}

// Sets scenario `key` from the file's field `name` when the field has a value.
void take(Scenario& s, const std::map<std::string, std::string>& fields, const std::string& path,
          const char* name, const std::string& key) {
  auto it = fields.find(name);
  if (it == fields.end() || it->second.empty()) return;
  try {
    set_scenario_key(s, key, it->second);
  } catch (const ScenarioError& e) {
    throw ScenarioError(path + ": " + name + ": " + e.what());
  }
}

}  // namespace

std::vector<std::string> saved_read_files(const std::string& path) {
  check_reachable(path);
  const std::string prefix = read_prefix(path);
  std::vector<std::string> files;
  for (int ch = 1; ch <= 4 && !prefix.empty(); ++ch) {
    const std::string file = prefix + "-CH" + std::to_string(ch) + ".csv";
    if (exists(file)) files.push_back(file);
  }
  if (files.empty()) throw ScenarioError(path + ": no saved read there");
  struct stat st{};
  if (lstat(incomplete_marker(prefix).c_str(), &st) == 0)
    throw ScenarioError(echo_text(prefix) + ": the save of this read was cut before all its files "
                        "were in place (" + echo_text(incomplete_marker(prefix)) + ")");
  return files;
}

void apply_saved_channel(Scenario& s, size_t ch, const std::map<std::string, std::string>& fields,
                         const std::vector<int8_t>& levels, const std::string& file) {
  const std::string n = "ch" + std::to_string(ch + 1) + ".";
  take(s, fields, file, "probe", n + "probe");
  take(s, fields, file, "volts_per_div", n + "scale");
  take(s, fields, file, "position_div", n + "position");
  take(s, fields, file, "coupling", n + "coupling");
  take(s, fields, file, "bandwidth_limit", n + "bandwidth");
  take(s, fields, file, "invert", n + "invert");
  take(s, fields, file, "time_per_div_s", "horizontal.scale");
  take(s, fields, file, "horizontal_position_s", "horizontal.position");
  take(s, fields, file, "trigger_source", "trigger.source");
  take(s, fields, file, "trigger_level_v", "trigger.level");
  s.channel[ch].on = true;
  s.channel[ch].saved = levels;
}

std::string incomplete_marker(const std::string& read_prefix) { return read_prefix + ".incomplete"; }

void apply_saved_read(Scenario& s, const std::string& path) {
  for (ChannelSetup& c : s.channel) c.on = false;
  for (const std::string& file : saved_read_files(path)) {
    const SavedFile f = read_saved_file(file);
    std::smatch m;
    const std::string name = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    std::regex_match(name, m, kRecordName);
    const size_t ch = size_t(std::stoi(m[2].str()) - 1);
    apply_saved_channel(s, ch, f.fields, f.levels, file);
  }
}

}  // namespace sim
