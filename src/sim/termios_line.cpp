// Conversions between pc::LineSettings and termios.
#include "sim/termios_line.h"

namespace sim {

namespace {

struct Speed {
  speed_t code;
  uint32_t baud;
};

const Speed kSpeeds[] = {{B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},
                         {B150, 150},     {B200, 200},     {B300, 300},     {B600, 600},
                         {B1200, 1200},   {B1800, 1800},   {B2400, 2400},   {B4800, 4800},
                         {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},
                         {B115200, 115200}, {B230400, 230400}};

}  // namespace

pc::LineSettings line_from_termios(const struct termios& t) {
  pc::LineSettings l;
  speed_t code = cfgetospeed(&t);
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
  if (!(t.c_cflag & PARENB)) l.parity = pc::Parity::None;
  else if (t.c_cflag & CMSPAR) l.parity = (t.c_cflag & PARODD) ? pc::Parity::Mark : pc::Parity::Space;
  else l.parity = (t.c_cflag & PARODD) ? pc::Parity::Odd : pc::Parity::Even;
  return l;
}

bool termios_for_line(const pc::LineSettings& line, struct termios* t) {
  speed_t code = 0;
  bool found = false;
  for (const Speed& s : kSpeeds)
    if (s.baud == line.baud) {
      code = s.code;
      found = true;
    }
  if (!found) return false;
  cfmakeraw(t);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  t->c_cflag |= CLOCAL | CREAD;
  switch (line.data_bits) {
    case 5: t->c_cflag |= CS5; break;
    case 6: t->c_cflag |= CS6; break;
    case 7: t->c_cflag |= CS7; break;
    default: t->c_cflag |= CS8; break;
  }
  if (line.stop_bits == 2) t->c_cflag |= CSTOPB;
  switch (line.parity) {
    case pc::Parity::None: break;
    case pc::Parity::Odd: t->c_cflag |= PARENB | PARODD; break;
    case pc::Parity::Even: t->c_cflag |= PARENB; break;
    case pc::Parity::Mark: t->c_cflag |= PARENB | CMSPAR | PARODD; break;
    case pc::Parity::Space: t->c_cflag |= PARENB | CMSPAR; break;
  }
  t->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | IGNPAR | ISTRIP);
  t->c_iflag |= INPCK | PARMRK;  // breaks and bad characters arrive marked
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, code);
  cfsetospeed(t, code);
  return true;
}

}  // namespace sim
