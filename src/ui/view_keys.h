// The program's keys that only change the view (layout, magnify, zoom and window moves,
// colours, channels shown, readouts, redraw), as opposed to those that read the instrument
// or end something. While continuous reads are on, a view key pressed during a read waits
// for the program's next key wait instead of cutting the read short; every other key
// (ESC, SPACE, a read key) still stops the read at once, as a key always did.
#pragma once

#include <cstdint>

namespace ui {

// `code` is the character of an ordinary key or the scan code of an extended one.
bool is_view_key(bool extended, uint8_t code);

}  // namespace ui
