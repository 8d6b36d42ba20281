// Finding scenario files by path or by the name of an installed scenario.
#include "sim/scenario_files.h"

#include "base/text.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSuffix = ".scn";

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The names of the scenarios in `dirs`, sorted, each once.
std::vector<std::string> installed_names(const std::vector<std::string>& dirs) {
  std::vector<std::string> names;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() == kSuffix && is_file(p)) names.push_back(p.stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string running_program() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

// A program run from its CMake build tree has the tree's cache beside it, which names the
// source tree; the scenarios are there, in src/sim/scenarios. Empty when it is not so.
std::string source_tree_scenarios(const fs::path& exe_dir) {
  std::ifstream cache(exe_dir / "CMakeCache.txt");
  if (!cache) return {};
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  std::string line;
  // The cache is a few hundred lines; a file of this name that is no cache ends the search.
  for (int n = 0; n < 20000 && std::getline(cache, line); ++n) {
    if (line.compare(0, key.size(), key) != 0) continue;
    const fs::path dir = fs::path(line.substr(key.size())) / "src" / "sim" / "scenarios";
    std::error_code ec;
    return fs::is_directory(dir, ec) ? dir.lexically_normal().string() : std::string();
  }
  return {};
}

}  // namespace

std::vector<std::string> scenario_dirs(const std::string& exe_path) {
  std::vector<std::string> dirs;
  if (!exe_path.empty()) {
    const fs::path exe_dir = fs::path(exe_path).parent_path();
    const fs::path beside = exe_dir.parent_path() / "share" / "tdsview" / "scenarios";
    dirs.push_back(beside.lexically_normal().string());
    const std::string source = source_tree_scenarios(exe_dir);
    if (!source.empty()) dirs.push_back(source);
  }
#ifdef TDS_DATA_DIR
  const std::string configured = (fs::path(TDS_DATA_DIR) / "scenarios").lexically_normal().string();
  if (std::find(dirs.begin(), dirs.end(), configured) == dirs.end()) dirs.push_back(configured);
#endif
  return dirs;
}

std::string find_scenario(const std::string& arg, const std::vector<std::string>& dirs) {
  if (arg.find('/') != std::string::npos || is_file(arg)) return arg;
  const std::string file = ends_with(arg, kSuffix) ? arg : arg + kSuffix;
  for (const std::string& dir : dirs) {
    const fs::path p = fs::path(dir) / file;
    if (is_file(p)) return p.string();
  }
  std::string why = base::echo_text(arg) + ": no such file, nor an installed scenario";
  const std::vector<std::string> names = installed_names(dirs);
  if (names.empty()) {
    why += " (none found in";
    for (const std::string& dir : dirs) why += " " + dir;
    why += ")";
  } else {
    why += " (installed:";
    for (const std::string& name : names) why += " " + name;
    why += ")";
  }
  throw ScenarioError(why);
}

Scenario load_scenario(const std::string& arg) {
  return load_scenario_file(find_scenario(arg, scenario_dirs(running_program())));
}

}  // namespace sim
