// The host keys' assignment and the key help's text.
#include "ui/host_keys.h"

namespace ui {

bool host_key_of_function_key(int n, HostKey* key) {
  switch (n) {
    case 1: *key = HostKey::kHelp; return true;
    case 5: *key = HostKey::kContinuous; return true;
    case 11: *key = HostKey::kFullScreen; return true;
    case 12: *key = HostKey::kSaveNow; return true;
    case 6: *key = HostKey::kMeasurePage; return true;
    case 7: *key = HostKey::kGate; return true;
    case 8: *key = HostKey::kCursorSelect; return true;
    case 9: *key = HostKey::kCursorChannel; return true;
    default: return false;
  }
}

bool host_key_of_char(char c, HostKey* key) {
  switch (c) {
    case ',': *key = HostKey::kCursorBack; return true;
    case '.': *key = HostKey::kCursorForward; return true;
    case '<': *key = HostKey::kCursorBackFast; return true;
    case '>': *key = HostKey::kCursorForwardFast; return true;
    case 'V': case 'v': *key = HostKey::kView; return true;
    case 'N': case 'n': *key = HostKey::kMath; return true;
    case 'P': case 'p': *key = HostKey::kSources; return true;
    case 'I': case 'i': *key = HostKey::kZoomIn; return true;
    case 'O': case 'o': *key = HostKey::kZoomOut; return true;
    case 'H': case 'h': *key = HostKey::kWindow; return true;
    case 'U': case 'u': *key = HostKey::kUnits; return true;
    case 'G': case 'g': *key = HostKey::kKeepRef; return true;
    case 'E': case 'e': *key = HostKey::kEraseRefs; return true;
    case 'L': case 'l': *key = HostKey::kResetStats; return true;
    case 'J': case 'j': *key = HostKey::kStatField; return true;
    case 'B': case 'b': *key = HostKey::kOwnWaveforms; return true;
    case 'R': case 'r': *key = HostKey::kRunStop; return true;
    case 'Y': case 'y': *key = HostKey::kSingle; return true;
    case 'K': case 'k': *key = HostKey::kPanel; return true;
    case 'Q': case 'q': *key = HostKey::kInstrumentMeasure; return true;
    case 'X': case 'x': *key = HostKey::kHardcopy; return true;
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
      "  ESC         quit (in a read too: it stops, quits)",
      "  SPACE       stop the whole read in progress",
      "              (another key stops only the reply",
      "              waited for; under F5 a view key",
      "              acts after the read)",
      "Keys of the host",
      "  F1          this help, until the next key",
      "  F5          continuous reads on or off",
      "  F11         full screen on or off",
      "  F12         save the last read and the screen now",
      "  Shift+F12   choose the folder F12 saves into",
      "  F6          measurements: basic, timing, between",
      "  L           reset the statistics over the reads",
      "  J           statistics page; its (and the trend's) measure",
      "  Q           the instrument's own measure of it, beside",
      "  F7          gate: whole, magnify window, cursors",
      "  F8          cursor the keys move: A, B, V1, V2",
      "  F9          channel of V1 V2, reference of between",
      "  , .  < >    move that cursor one step, ten steps",
      "  V           view: traces, spectrum, XY, trend",
      "  N           math trace: off, A+B, A-B, A*B, -A",
      "  P           math/XY channels A,B; spectrum source",
      "  H U         spectrum window; dBV or volts",
      "  I O         zoom the spectrum in or out (at A)",
      "  G           keep the shown channels as references",
      "  E           erase the references",
      "  B           instrument's math, REFx: read, send",
      "  R Y K       run/stop, single; control panel",
      "  X           the instrument's own screen image",
      "  left/right mouse button: place cursor A/B",
      "  wheel: magnify about the pointer",
      "  left button in the overview: move the window",
      "  Shift + left/right button: place V1/V2",
  };
  return kLines;
}

}  // namespace ui
