// The host's own keys, taken before the console sees them, as an emulator takes its hotkeys:
// they act on the window and the session around the program and never reach it. The same
// actions come from the window (keys, mouse) and from key-script tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/waveform_preamble.h"

namespace pc {
class Machine;
}

namespace ui {

enum class HostKey : uint8_t {
  kHelp,         // F1: the key help over the picture until the next key
  kContinuous,   // F5: continuous acquisition on or off
  kFullScreen,   // F11: full screen on or off
  kSaveNow,      // F12: the last read's records and the screen saved now
  kMeasurePage,  // F6: the strip's next page of measurements
  kGate,         // F7: measure over the whole record, the magnify window or the cursors
  kCursorSelect, // F8: the next cursor for the keys to move (A, B, V1, V2)
  kCursorChannel,// F9: the next shown channel for the voltage cursors and as reference
  kCursorBack,   // ',': the selected cursor one step earlier or lower
  kCursorForward,// '.': one step later or higher
  kCursorBackFast,     // '<': ten steps earlier or lower
  kCursorForwardFast,  // '>': ten steps later or higher
  // The views (ui/views.h), on letters that the program has no use for.
  kView,         // V: traces, spectrum, XY
  kMath,         // N: math trace off, A+B, A-B, A*B, -A
  kSources,      // P: the math and XY channels; in the spectrum view its source
  kWindow,       // H: the spectrum's window
  kUnits,        // U: the spectrum in dBV or volts
  kZoomIn,       // I: the spectrum's frequency axis zoomed in
  kZoomOut,      // O: and out
  kKeepRef,      // G: the shown channels' last read kept as references
  kEraseRefs,    // E: the references cleared
  kSaveFolder,   // Shift+F12: F12's folder chosen
  kResetStats,   // L: the statistics over the reads start again
  kStatField,    // J: the statistics page; on it and in the trend view the next measurement
  kOwnWaveforms, // B: the picker of the instrument's own waveforms to read (math, REFA to
                 // REFD) and of the memory to send the last saved read to
  // The instrument itself (control/instrument_control.h), never in --free-run.
  kRunStop,      // R: the instrument's acquisition stopped when it runs, else run
  kSingle,       // Y: one single sequence
  kPanel,        // K: the control panel over the picture, open or closed
  kInstrumentMeasure,  // Q: the instrument's own measurement of the statistics page's, beside it
  kHardcopy,     // X: the instrument's own screen image, shown until the next key
};

// R, Y and K: the host's once the program is in its command loop, the program's before (at
// the Retry/Abort prompt any key but A retries, and the prompt offers R).
constexpr bool is_instrument_key(HostKey k) {
  return k == HostKey::kRunStop || k == HostKey::kSingle || k == HostKey::kPanel;
}

// The host key of a function key number (1 to 12); false for a key of the program's.
bool host_key_of_function_key(int n, HostKey* key);
// The host key of a typed character (',', '.', '<', '>', and the view letters in either
// case; the program takes none of them); false for a key of the program's.
bool host_key_of_char(char c, HostKey* key);

// What the window and the key script ask of the session around the program.
class HostActions {
 public:
  virtual ~HostActions() = default;
  virtual void host_key(pc::Machine& m, HostKey key) = 0;
  // A key of the program's was pressed (by a person or a script): the help goes.
  virtual void program_key() = 0;
  // A key that the host takes before the program (the control panel while it is shown):
  // true when it took it.
  virtual bool take_key(bool extended, uint8_t code) {
    (void)extended;
    (void)code;
    return false;
  }
  // What the person asked of the instrument is still on its way (a script's next token
  // waits for it).
  virtual bool busy() const { return false; }
  // The letter of host key `key` is the program's key now (is_instrument_key before the
  // command loop): a script gives it to the program as typed.
  virtual bool program_has(HostKey key) const {
    (void)key;
    return false;
  }
  // Cursor 0 (A) or 1 (B) at sample `value` of the record (0 to 2499); cursor 2 (V1) or
  // 3 (V2) at sample level `value` (-128 to 127).
  virtual void place_cursor(int which, int value) = 0;
  // What the window shows (picture, overlays, status strip) at scale 1, as a PNG.
  virtual bool write_view(const std::string& path, std::string* why) = 0;
  // The instrument's own waveforms read at the program's next key wait (false with why when
  // they cannot be: no instrument to ask, --free-run).
  virtual bool read_own(const std::vector<control::OwnSource>& sources, std::string* why) {
    (void)sources;
    if (why) *why = "the instrument's own waveforms are not read here";
    return false;
  }
  // The saved read `path` (its stamp or a channel's file; empty: the last read saved in this
  // run) sent to reference memory `ref`, then read back.
  virtual bool send_own(const std::string& path, control::OwnSource ref, std::string* why) {
    (void)path;
    (void)ref;
    if (why) *why = "no saved read is sent here";
    return false;
  }
  // A read or a send of those is asked or under way.
  virtual bool own_busy() const { return false; }
};

// One line a key: the program's keys and the host's, for the help overlay and --help.
const std::vector<std::string>& key_help_lines();

}  // namespace ui
