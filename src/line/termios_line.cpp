// Conversions between pc::LineSettings and termios, and the calls that apply them.
#include "line/termios_line.h"

#include <cerrno>
#include <cstring>

namespace serial {
namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

}  // namespace

bool speed_code(uint32_t baud, speed_t* code) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) {
      *code = s.code;
      return true;
    }
  return false;
}

tcflag_t size_flag(uint8_t data_bits) {
  switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t parity_flags(pc::Parity parity) {
  switch (parity) {
    case pc::Parity::Odd: return PARENB | PARODD;
    case pc::Parity::Even: return PARENB;
    case pc::Parity::Mark: return PARENB | PARODD | CMSPAR;
    case pc::Parity::Space: return PARENB | CMSPAR;
    default: return 0;
  }
}

void set_speed(struct termios* t, speed_t code) {
  ::cfsetispeed(t, code);
  ::cfsetospeed(t, code);
}

bool has_speed(const struct termios& t, speed_t code) {
  return ::cfgetospeed(&t) == code && ::cfgetispeed(&t) == code;
}

pc::LineSettings line_from_termios(const struct termios& t) {
  pc::LineSettings l;
  const speed_t code = ::cfgetospeed(&t);
  l.baud = 0;
  for (const Speed& s : kSpeeds)
    if (s.code == code) l.baud = s.baud;
  switch (t.c_cflag & CSIZE) {
    case CS5: l.data_bits = 5; break;
    case CS6: l.data_bits = 6; break;
    case CS7: l.data_bits = 7; break;
    default: l.data_bits = 8; break;
  }
  l.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  if (!(t.c_cflag & PARENB))
    l.parity = pc::Parity::None;
  else if (t.c_cflag & CMSPAR)
    l.parity = (t.c_cflag & PARODD) ? pc::Parity::Mark : pc::Parity::Space;
  else
    l.parity = (t.c_cflag & PARODD) ? pc::Parity::Odd : pc::Parity::Even;
  return l;
}

bool termios_for_line(const pc::LineSettings& line, struct termios* t) {
  speed_t code;
  if (!speed_code(line.baud, &code)) return false;
  ::cfmakeraw(t);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  t->c_cflag |= CLOCAL | CREAD | size_flag(line.data_bits) | parity_flags(line.parity);
  if (line.stop_bits == 2) t->c_cflag |= CSTOPB;
  t->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | IGNPAR | ISTRIP);
  t->c_iflag |= INPCK | PARMRK;   // breaks and bad characters arrive marked
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  set_speed(t, code);
  return true;
}

bool read_line(int fd, pc::LineSettings* line) {
  struct termios t {};
  if (::tcgetattr(fd, &t) != 0) return false;
  *line = line_from_termios(t);
  return true;
}

bool set_line(int fd, const pc::LineSettings& line, std::string* why) {
  struct termios t {};
  if (::tcgetattr(fd, &t) != 0) {
    if (why) *why = std::string("tcgetattr: ") + std::strerror(errno);
    return false;
  }
  if (!termios_for_line(line, &t)) {
    if (why) *why = "baud rate not available";
    return false;
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    if (why) *why = std::string("tcsetattr: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void drain_output(int fd) { ::tcdrain(fd); }

}  // namespace serial
