// What tdsview remembers between runs, all of it chosen in the window: the port (or the
// simulated instrument) taken in the port chooser, the colour scheme, the window's size or
// full screen, and F12's folder, in $XDG_CONFIG_HOME/tdsview/settings (default
// ~/.config/tdsview/settings) as `key = value` lines. The command line and TDSVIEW_PORT win
// over it and are never written to it; a value that cannot be read is passed over with a
// note, never fatal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// The window as it was left: its size, or full screen.
struct WindowSize {
  int width = 0, height = 0;
  bool full_screen = false;
  bool operator==(const WindowSize& o) const {
    return width == o.width && height == o.height && full_screen == o.full_screen;
  }
};

struct Settings {
  std::optional<std::string> port;           // a device or a serial server's address
  bool simulated = false;                    // the simulated instrument was chosen instead
  std::optional<int> colours;                // colour scheme 1 or 2
  std::optional<WindowSize> window;          // the window's own size at the end
  std::optional<std::string> save_now_dir;   // F12's folder, chosen in the window
  // Lines of an earlier version were passed over: the file is written again without them.
  bool outdated = false;

  bool operator==(const Settings& o) const {
    return port == o.port && simulated == o.simulated && colours == o.colours &&
           window == o.window && save_now_dir == o.save_now_dir;
  }
  bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The settings file's path from the environment's values (either may be null): empty when
// neither names a directory. A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
std::string settings_path(const char* xdg_config_home, const char* home);

// The text of a settings file to Settings; each line it cannot take adds a note
// ("settings line 3: unknown key 'colour'"). The `scale` and `save_dir` lines of earlier
// versions, which remembered command-line options, are passed over with a note.
Settings parse_settings(const std::string& text, std::vector<std::string>* notes);
std::string settings_text(const Settings& s);

// Reads the file at `path`: a missing file is empty settings without a note; one that is not
// a regular file, is over 64 KiB or cannot be read is a note.
Settings read_settings(const std::string& path, std::vector<std::string>* notes);
// Writes the file whole (a temporary file renamed over it), making its directory.
bool write_settings(const std::string& path, const Settings& s, std::string* why);

}  // namespace host
