// The serial line's settings in termios terms: the one place of the speed, word size and
// parity tables and of the calls that read and set them, for the viewer's tty back end and
// for tdssim's pty and serial device.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "pc/serial_backend.h"

namespace serial {

// The termios speed of a baud rate; false when there is none.
bool speed_code(uint32_t baud, speed_t* code);
tcflag_t size_flag(uint8_t data_bits);
tcflag_t parity_flags(pc::Parity parity);
// Both directions at `code`, and whether both are at it.
void set_speed(struct termios* t, speed_t code);
bool has_speed(const struct termios& t, speed_t code);

// What a termios structure says about the line: baud (0 when unknown), word, parity.
pc::LineSettings line_from_termios(const struct termios& t);
// Raw mode at these settings, no flow control, the modem lines ignored, errors and breaks
// marked in the byte stream (PARMRK). False when the baud rate has no termios speed.
bool termios_for_line(const pc::LineSettings& line, struct termios* t);

// The settings of the terminal `fd`; false when they cannot be read.
bool read_line(int fd, pc::LineSettings* line);
// Sets the terminal `fd` to `line` as termios_for_line makes it; false with the reason
// ("tcsetattr: Invalid argument", "baud rate not available") when it cannot.
bool set_line(int fd, const pc::LineSettings& line, std::string* why);
// Waits until what was written to `fd` has left.
void drain_output(int fd);

}  // namespace serial
