// Remembered settings in and out of a run.
#include "host/remembered.h"

#include "host/record_export.h"

namespace host {

void apply_remembered(Options& o, const Settings& s) {
  if (o.port_from != PortFrom::kDefault || o.sim) return;
  if (s.simulated) {
    o.sim = true;
    o.port_from = PortFrom::kRemembered;
  } else if (s.port) {
    o.port = *s.port;
    o.port_from = PortFrom::kRemembered;
  }
}

std::string save_now_dir_of(const Options& o, const Settings& s, const char* home) {
  if (o.save_dir.empty() && s.save_now_dir) return *s.save_now_dir;
  return save_now_dir(o.save_dir, home);
}

Settings to_remember(const Settings& loaded, const Chosen& chosen) {
  Settings s = loaded;
  if (chosen.simulated) {
    s.simulated = true;
  } else if (chosen.port) {
    s.port = *chosen.port;
    s.simulated = false;
  }
  if (chosen.colour_scheme == 1 || chosen.colour_scheme == 2) s.colours = chosen.colour_scheme;
  if (chosen.window_known) s.window = chosen.window;
  if (chosen.save_now_dir) s.save_now_dir = *chosen.save_now_dir;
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
