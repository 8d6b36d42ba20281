// Reading and writing the remembered settings.
#include "host/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/file_access.h"
#include "base/text.h"
#include "host/record_files.h"

namespace host {
namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;
constexpr size_t kMaxValue = 4096;

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool small_number(const std::string& s, int lo, int hi, int* out) {
  if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int v = std::stoi(s);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A value that is one line of printable text: no control bytes, which a file edited by
// hand could hold and which would reach the terminal or the title.
bool plain_text(const std::string& s) {
  if (s.empty() || s.size() > kMaxValue) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// "1314x1079" (1 to 16384 each way; the window keeps its own minimum) or "full".
bool window_size(const std::string& s, WindowSize* out) {
  if (s == "full") {
    *out = WindowSize{0, 0, true};
    return true;
  }
  const size_t x = s.find('x');
  if (x == std::string::npos || x == 0 || x > 5 || s.size() - x - 1 > 5 || s.size() == x + 1 ||
      s.find_first_not_of("0123456789x") != std::string::npos || s.find('x', x + 1) != std::string::npos)
    return false;
  const int w = std::stoi(s.substr(0, x)), h = std::stoi(s.substr(x + 1));
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  *out = WindowSize{w, h, false};
  return true;
}

}  // namespace

std::string settings_path(const char* xdg_config_home, const char* home) {
  std::filesystem::path dir;
  if (xdg_config_home && xdg_config_home[0] == '/')
    dir = xdg_config_home;
  else if (home && home[0] == '/')
    dir = std::filesystem::path(home) / ".config";
  else
    return {};
  return (dir / "tdsview" / "settings").string();
}

Settings parse_settings(const std::string& text, std::vector<std::string>* notes) {
  Settings s;
  auto note = [notes](int line, const std::string& what) {
    if (notes) notes->push_back("settings line " + std::to_string(line) + ": " + what);
  };
  int number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      note(number, "no '=' in '" + base::echo_text(line) + "'");
      continue;
    }
    const std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    int n = 0;
    if (key == "port") {
      if (plain_text(value)) s.port = value;
      else note(number, "bad port '" + base::echo_text(value) + "'");
    } else if (key == "instrument") {
      if (value == "simulated") s.simulated = true;
      else note(number, "bad instrument '" + base::echo_text(value) + "' (simulated)");
    } else if (key == "save_now_dir") {
      if (plain_text(value)) s.save_now_dir = value;
      else note(number, "bad save_now_dir '" + base::echo_text(value) + "'");
    } else if (key == "window") {
      WindowSize w;
      if (window_size(value, &w)) s.window = w;
      else note(number, "bad window '" + base::echo_text(value) + "' (WIDTHxHEIGHT or full)");
    } else if (key == "scale" || key == "save_dir") {
      // Earlier versions kept --scale and --save here; an option is for its run.
      s.outdated = true;
      note(number, "'" + key + "' is no longer remembered (give --" +
                       (key == "scale" ? "scale" : "save") + " for a run); passed over");
    } else if (key == "colours") {
      if (small_number(value, 1, 2, &n)) s.colours = n;
      else note(number, "bad colours '" + base::echo_text(value) + "' (1 or 2)");
    } else {
      note(number, "unknown key '" + base::echo_text(key) + "'");
    }
  }
  return s;
}

std::string settings_text(const Settings& s) {
  std::string t = "# tdsview remembers what was chosen in its window; the command line wins.\n";
  if (s.port) t += "port = " + *s.port + "\n";
  if (s.simulated) t += "instrument = simulated\n";
  if (s.colours) t += "colours = " + std::to_string(*s.colours) + "\n";
  if (s.window)
    t += "window = " +
         (s.window->full_screen ? std::string("full")
                                : std::to_string(s.window->width) + "x" +
                                      std::to_string(s.window->height)) +
         "\n";
  if (s.save_now_dir) t += "save_now_dir = " + *s.save_now_dir + "\n";
  return t;
}

Settings read_settings(const std::string& path, std::vector<std::string>* notes) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};   // nothing remembered yet
  std::string text, why;
  if (!base::read_small_file(path, kMaxSettingsBytes, "larger than 64 KiB", &text, &why)) {
    if (notes) notes->push_back(why);
    return {};
  }
  std::vector<std::string> found;
  Settings s = parse_settings(text, &found);
  if (notes)
    for (const std::string& n : found) notes->push_back(base::echo_text(path) + ": " + n);
  return s;
}

bool write_settings(const std::string& path, const Settings& s, std::string* why) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if (!make_directories(dir, why)) return false;
  StagedFiles files;
  return files.add(path, settings_text(s), why) && files.commit(why);
}

}  // namespace host
