// What tdsview remembers between runs: the port last used, the window scale, the colour
// scheme and the save directory, in $XDG_CONFIG_HOME/tdsview/settings (default
// ~/.config/tdsview/settings) as `key = value` lines. The command line and TDSVIEW_PORT win
// over it; a value that cannot be read is passed over with a note, never fatal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct Settings {
  std::optional<std::string> port;       // a device or a serial server's address
  std::optional<int> scale;              // 1 to 16, or -1 for fit
  std::optional<int> colours;            // colour scheme 1 or 2
  std::optional<std::string> save_dir;   // where F12 and --save write

  bool operator==(const Settings& o) const {
    return port == o.port && scale == o.scale && colours == o.colours && save_dir == o.save_dir;
  }
  bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The settings file's path from the environment's values (either may be null): empty when
// neither names a directory. A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
std::string settings_path(const char* xdg_config_home, const char* home);

// The text of a settings file to Settings; each line it cannot take adds a note
// ("settings line 3: unknown key 'colour'").
Settings parse_settings(const std::string& text, std::vector<std::string>* notes);
std::string settings_text(const Settings& s);

// Reads the file at `path`: a missing file is empty settings without a note; one that is not
// a regular file, is over 64 KiB or cannot be read is a note.
Settings read_settings(const std::string& path, std::vector<std::string>* notes);
// Writes the file whole (a temporary file renamed over it), making its directory.
bool write_settings(const std::string& path, const Settings& s, std::string* why);

}  // namespace host
