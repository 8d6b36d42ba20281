// What a window run takes from the remembered settings and what it leaves for the next:
// the command line and TDSVIEW_PORT win, and are never remembered. What was chosen in the
// window is: the port or the simulated instrument taken in the chooser, F12's folder, and
// as the run ends the colour scheme and the window's size or full screen.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"
#include "host/settings_file.h"
#include "pc/machine.h"

namespace host {

// `o` with what the command line left open filled from `s`: the port or the simulated
// instrument (unless --sim, --port, TDSVIEW_PORT or a saved read).
void apply_remembered(Options& o, const Settings& s);

// Where F12 saves: --save's directory, else the one chosen in the window, else
// $HOME/tdsview.
std::string save_now_dir_of(const Options& o, const Settings& s, const char* home);

// What the window's user chose during a run (nothing chosen: left as it was).
struct Chosen {
  std::optional<std::string> port;           // a port taken in the chooser
  bool simulated = false;                    // the simulated instrument taken there
  int colour_scheme = 0;                     // 1 or 2 at the end; 0 unknown
  bool window_known = false;                 // the window's size at the end is told:
  std::optional<WindowSize> window;          // its own, or none (the size it opens at)
  std::optional<std::string> save_now_dir;   // F12's folder chosen
};

// The settings to keep after a run that started with `loaded`.
Settings to_remember(const Settings& loaded, const Chosen& chosen);

// Presses `key` once, at the command loop's first wait for a key after the instrument was
// found (`ready`), as the person would: the remembered colour scheme is key C.
class PressWhenReady final : public pc::PollHook {
 public:
  PressWhenReady(uint8_t key, std::function<bool()> ready) : key_(key), ready_(std::move(ready)) {}
  void poll(pc::Machine& m, bool waiting_for_key) override;

 private:
  uint8_t key_;
  std::function<bool()> ready_;
  bool done_ = false;
};

}  // namespace host
