// What a window run takes from the remembered settings and what it leaves for the next:
// the command line and TDSVIEW_PORT win; a port is remembered when it was chosen in the
// port chooser, the scale when --scale gave it, the save directory when --save did, and
// the colour scheme as the run ends.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"
#include "host/settings_file.h"
#include "pc/machine.h"

namespace host {

// `o` with what the command line left open filled from `s`: the port (unless --sim or a
// saved read), the scale.
void apply_remembered(Options& o, const Settings& s);

// Where F12 saves: --save's directory, else the remembered one, else $HOME/tdsview.
std::string save_now_dir_of(const Options& o, const Settings& s, const char* home);

// The settings to keep after a run that started with `loaded`.
Settings to_remember(const Settings& loaded, const Options& given,
                     const std::optional<std::string>& chosen_port, int colour_scheme);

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
