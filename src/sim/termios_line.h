// Line settings to and from termios, for tdssim's pty and serial device.
#pragma once

#include <termios.h>

#include "pc/serial_backend.h"

namespace sim {

// What a termios structure says about the line: baud (0 when unknown), word, parity.
pc::LineSettings line_from_termios(const struct termios& t);
// Raw mode at these settings, no flow control, the modem lines ignored. Returns false when
// the baud rate has no termios speed.
bool termios_for_line(const pc::LineSettings& line, struct termios* t);

}  // namespace sim
