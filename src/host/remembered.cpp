// Remembered settings in and out of a run.
#include "host/remembered.h"

#include "host/record_export.h"

namespace host {

void apply_remembered(Options& o, const Settings& s) {
  if (s.port && o.port_from == PortFrom::kDefault && !o.sim) {
    o.port = *s.port;
    o.port_from = PortFrom::kRemembered;
  }
  if (s.scale && o.scale == 0) o.scale = *s.scale;
}

std::string save_now_dir_of(const Options& o, const Settings& s, const char* home) {
  if (o.save_dir.empty() && s.save_dir) return *s.save_dir;
  return save_now_dir(o.save_dir, home);
}

Settings to_remember(const Settings& loaded, const Options& given,
                     const std::optional<std::string>& chosen_port, int colour_scheme) {
  Settings s = loaded;
  if (chosen_port) s.port = *chosen_port;
  if (given.scale != 0 && (!loaded.scale || given.scale != *loaded.scale)) s.scale = given.scale;
  if (!given.save_dir.empty()) s.save_dir = given.save_dir;
  if (colour_scheme == 1 || colour_scheme == 2) s.colours = colour_scheme;
  return s;
}

void PressWhenReady::poll(pc::Machine& m, bool waiting_for_key) {
  if (done_ || !waiting_for_key || m.waiting_in_getch() || m.keyboard().waiting() ||
      !(ready_ && ready_()))
    return;
  done_ = true;
  m.keyboard().press(key_);
}

}  // namespace host
