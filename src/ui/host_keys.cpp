// The host keys' assignment and the key help's text.
#include "ui/host_keys.h"

namespace ui {

bool host_key_of_function_key(int n, HostKey* key) {
  switch (n) {
    case 1: *key = HostKey::kHelp; return true;
    case 5: *key = HostKey::kContinuous; return true;
    case 11: *key = HostKey::kFullScreen; return true;
    case 12: *key = HostKey::kSaveNow; return true;
    default: return false;
  }
}

const std::vector<std::string>& key_help_lines() {
  static const std::vector<std::string> kLines = {
      "Keys of the viewer",
      "  5 6 7 8     read CH1, CH2, CH3 or CH4",
      "  0           read every channel the instrument shows",
      "  W           read the shown channels again",
      "  1 2 3 4     show or hide CH1 to CH4",
      "  D           next layout (small, wide, tall)",
      "  M           magnify view on or off",
      "  + -         magnify more or less",
      "  Left Right  move the magnify window 250 samples",
      "  Alt+arrow   move it 10 samples; Ctrl+arrow: 1",
      "  C           other colour scheme",
      "  S           channel settings table on or off",
      "  A           trigger position readout on or off",
      "  T           trigger level readout on or off",
      "  Z           redraw the screen",
      "  ESC         quit; any key stops a read",
      "Keys of the host",
      "  F1          this help, until the next key",
      "  F5          continuous reads on or off",
      "  F11         full screen on or off",
      "  F12         save the last read and the screen now",
      "  left/right mouse button: place cursor A/B",
  };
  return kLines;
}

}  // namespace ui
