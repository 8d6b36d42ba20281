// The serial line over a termios device. Everything here is non-blocking: the UART model
// polls, and a device that stops answering must not stop the program.
//
// Device quirks handled here:
// - A pty forces 8 data bits and no parity whatever it is told (the call succeeds); so every
//   change is read back, and one that did not take is skipped and noted, not fatal.
// - A pty has no break and no modem lines: TIOCSBRK does nothing, TIOCMBIS fails ENOTTY.
// - TIOCGICOUNT (receive overruns) exists only on real UART drivers.
// - A pulled USB adapter hangs the tty up: read() gives 0 and ioctls EIO. A pty whose master
//   closed gives EIO. Either way the device is closed and reported once.
// - B0 hangs up the line (drops DTR): a zero divisor keeps the device's speed instead.
#include "line/tty_backend.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "line/port_holders.h"
#include "line/termios_line.h"

namespace serial {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    reset(o.fd_);
    o.fd_ = -1;
  }
  return *this;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

const char* parity_name(pc::Parity p) {
  switch (p) {
    case pc::Parity::Odd: return "odd";
    case pc::Parity::Even: return "even";
    case pc::Parity::Mark: return "mark";
    case pc::Parity::Space: return "space";
    default: return "none";
  }
}

constexpr size_t kMaxPendingTx = 4096;

// Characters lost in the UART and in the driver's buffer, counted since the driver started.
unsigned overrun_count(const serial_icounter_struct& ic) {
  return static_cast<unsigned>(ic.overrun) + static_cast<unsigned>(ic.buf_overrun);
}

}  // namespace

// --- the device ------------------------------------------------------------------------

TtyBackend::TtyBackend(std::string path) : report_(std::move(path)) {}

bool TtyBackend::lost_errno(int e) const {
  return e == EIO || e == ENXIO || e == ENODEV || e == EBADF || e == EPIPE;
}

void TtyBackend::skip(const std::string& what) {
  if (std::find(skipped_.begin(), skipped_.end(), what) == skipped_.end())
    skipped_.push_back(what);
}

// A setting the data depend on that the device will not take, or output it drops: noted,
// and said the first time.
void TtyBackend::refuse(const std::string& what, const std::string& said) {
  const bool known = std::find(skipped_.begin(), skipped_.end(), what) != skipped_.end();
  skip(what);
  if (known) return;
  // A device without parity is a fact of the device, told as a note; the rest as refusals.
  if (what == "parity" && noted_) {
    noted_(said);
    return;
  }
  if (refused_) refused_(said.empty() ? path() + " does not take " + what : said);
}

// A line setting that failed: the device is gone, or it will not take it.
void TtyBackend::setting_error(const std::string& what, int e, const std::string& said) {
  if (lost_errno(e))
    fail(std::strerror(e));
  else
    refuse(what, said.empty() ? path() + " does not take " + what + " (" + std::strerror(e) + ")"
                              : said);
}

// A call that failed: the device is gone, or this one setting is not for it.
void TtyBackend::device_error(const std::string& what, int e) {
  if (lost_errno(e))
    fail(std::strerror(e));
  else
    skip(what + ": " + std::strerror(e));
}

void TtyBackend::fail(const std::string& reason) {
  if (!fd_) return;
  fd_.reset();
  report_.lost(reason);
  decoder_.clear();
  arrived_.clear();
  pending_tx_.clear();
}

bool TtyBackend::open(std::string* why) {
  if (fd_) return true;
  auto refuse = [&](const std::string& reason) {
    if (why) *why = report_.cannot_open(reason);
    return false;
  };
  UniqueFd fd(::open(path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd && errno == EBUSY) return refuse("in exclusive use by another program");
  if (!fd) return refuse(std::strerror(errno));
  if (!::isatty(fd.get())) return refuse("not a serial device");
  // Root gets in all the same: ask who holds it, and keep out.
  const std::string holder = exclusive_holder(fd.get());
  if (!holder.empty()) return refuse("in exclusive use by " + holder);

  report_.clear();
  skipped_.clear();
  decoder_.clear();
  arrived_.clear();
  pending_tx_.clear();
  overrun_next_ = false;

  // Exclusive use: nobody else may open the line while we have it (root still can).
  if (::ioctl(fd.get(), TIOCEXCL) != 0)
    skip(std::string("exclusive use: ") + std::strerror(errno));

  termios t;
  if (::tcgetattr(fd.get(), &t) != 0) return refuse(std::strerror(errno));
  ::cfmakeraw(&t);
  // Errors marked in the byte stream (PARMRK, not IGNPAR), a break read as a marked zero
  // (neither IGNBRK nor BRKINT), no software or hardware flow control, modem lines ignored.
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNPAR | IGNBRK | BRKINT | ISTRIP | IXON | IXOFF | IXANY);
  t.c_iflag |= INPCK | PARMRK;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  // One byte makes a read complete; with O_NONBLOCK an empty line gives EAGAIN and a
  // read of 0 then means the device hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd.get(), TCSANOW, &t) != 0) return refuse(std::strerror(errno));
  // Whatever waited in the driver from before is not ours.
  if (::tcflush(fd.get(), TCIOFLUSH) != 0) skip(std::string("flush: ") + std::strerror(errno));

  serial_icounter_struct ic{};
  icount_ok_ = ::ioctl(fd.get(), TIOCGICOUNT, &ic) == 0;
  overruns_ = icount_ok_ ? overrun_count(ic) : 0;

  fd_ = std::move(fd);
  if (line_known_) apply_line();
  return true;
}

void TtyBackend::try_attr(const std::string& what, const std::string& said,
                          const std::function<void(termios&)>& change,
                          const std::function<bool(const termios&)>& took) {
  if (!fd_) return;
  termios t;
  if (::tcgetattr(fd_.get(), &t) != 0) return setting_error(what, errno, said);
  if (took(t)) return;   // already so
  change(t);
  if (::tcsetattr(fd_.get(), TCSANOW, &t) != 0) return setting_error(what, errno, said);
  termios back;
  if (::tcgetattr(fd_.get(), &back) != 0) return setting_error(what, errno, said);
  if (!took(back)) refuse(what, said);
}

void TtyBackend::apply_line() {
  const pc::LineSettings l = line_;
  if (l.baud != 0) {
    speed_t code;
    const std::string what = std::to_string(l.baud) + " baud";
    if (!speed_code(l.baud, &code)) {
      refuse(what);
    } else {
      try_attr(what, {}, [code](termios& t) { set_speed(&t, code); },
               [code](const termios& t) { return has_speed(t, code); });
    }
  }
  const tcflag_t size = size_flag(l.data_bits);
  try_attr(std::to_string(l.data_bits) + " data bits", {},
           [size](termios& t) { t.c_cflag = (t.c_cflag & ~tcflag_t{CSIZE}) | size; },
           [size](const termios& t) { return (t.c_cflag & CSIZE) == size; });
  const tcflag_t stop = l.stop_bits == 2 ? CSTOPB : 0;
  try_attr(std::to_string(l.stop_bits) + " stop bits", {},
           [stop](termios& t) { t.c_cflag = (t.c_cflag & ~tcflag_t{CSTOPB}) | stop; },
           [stop](const termios& t) { return (t.c_cflag & CSTOPB) == stop; });
  const tcflag_t par = parity_flags(l.parity);
  constexpr tcflag_t par_mask = PARENB | PARODD | CMSPAR;
  // A device without parity (a pty) is told once, whichever parity was asked for: the line
  // goes on without it, and the settings search tries the others.
  try_attr("parity",
           path() + " takes no parity (" + parity_name(l.parity) + " asked for): the line goes on "
           "without it",
           [par](termios& t) { t.c_cflag = (t.c_cflag & ~par_mask) | par; },
           [par](const termios& t) {
             // Without PARENB the other two bits mean nothing.
             return (t.c_cflag & PARENB) ? (t.c_cflag & par_mask) == par : par == 0;
           });
}

void TtyBackend::configure(const pc::LineSettings& line) {
  line_ = line;
  line_known_ = true;
  apply_line();
}

void TtyBackend::set_break(bool on, uint64_t) {
  if (!fd_) return;
  if (::ioctl(fd_.get(), on ? TIOCSBRK : TIOCCBRK) != 0) device_error("break", errno);
}

void TtyBackend::set_modem(bool dtr, bool rts) {
  int on = 0, off = 0;
  (dtr ? on : off) |= TIOCM_DTR;
  (rts ? on : off) |= TIOCM_RTS;
  for (auto [request, bits] : {std::pair<unsigned long, int>{TIOCMBIS, on}, {TIOCMBIC, off}}) {
    if (!fd_ || bits == 0) continue;
    if (::ioctl(fd_.get(), request, &bits) != 0) device_error("DTR/RTS", errno);
  }
}

void TtyBackend::flush_pending() {
  while (fd_ && !pending_tx_.empty()) {
    uint8_t buf[256];
    const size_t n = std::min(pending_tx_.size(), sizeof buf);
    std::copy_n(pending_tx_.begin(), n, buf);
    const ssize_t w = ::write(fd_.get(), buf, n);
    if (w > 0) {
      pending_tx_.erase(pending_tx_.begin(), pending_tx_.begin() + w);
      continue;
    }
    const int e = errno;
    if (w < 0 && e == EINTR) continue;
    if (w < 0 && (e == EAGAIN || e == EWOULDBLOCK)) return;   // again at the next call
    fail(w == 0 ? "the device takes nothing" : std::strerror(e));
  }
}

void TtyBackend::transmit(uint8_t byte, uint64_t) {
  if (!fd_) return;
  if (pending_tx_.size() >= kMaxPendingTx) {
    refuse("output: device not taking data, bytes dropped",
           path() + " takes no more output: bytes dropped");
    return;
  }
  pending_tx_.push_back(byte);
  flush_pending();
}

// Reads what the driver holds. The driver (a USB adapter above all) hands bytes over in
// bursts; those of one read came in one character time apart up to now, as far as can be
// told, and are due then.
bool TtyBackend::read_more(uint64_t now_ns) {
  uint8_t buf[512];
  const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
  if (n < 0) {
    const int e = errno;
    if (e != EAGAIN && e != EWOULDBLOCK && e != EINTR) fail(std::strerror(e));
    return false;
  }
  if (n == 0) {
    fail("the device hung up");
    return false;
  }
  if (icount_ok_) {
    serial_icounter_struct ic{};
    if (::ioctl(fd_.get(), TIOCGICOUNT, &ic) == 0) {
      const unsigned total = overrun_count(ic);
      if (total != overruns_) overrun_next_ = true;   // lost before these bytes
      overruns_ = total;
    } else {
      icount_ok_ = false;
    }
  }
  std::vector<pc::RxChar> got;
  decoder_.feed(buf, static_cast<size_t>(n), line_.parity != pc::Parity::None, &got);
  if (overrun_next_ && !got.empty()) {
    got.front().overrun = true;
    overrun_next_ = false;
  }
  arrived_.add(got, now_ns, line_.char_ns());
  return !got.empty();
}

bool TtyBackend::receive(uint64_t now_ns, pc::RxChar* out) {
  if (!fd_) return false;
  flush_pending();
  if (arrived_.empty() && fd_) read_more(now_ns);
  return arrived_.take(now_ns, out);
}

bool TtyBackend::arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) {
  if (!fd_ || arrived_.empty()) return false;
  (void)now_ns;
  *next_ns = arrived_.next_due_ns();
  // More may be on its way behind what has been read: where it ends cannot be told.
  *last_ns = kNoArrival;
  return true;
}

// While characters are coming in, the next few are left to gather in the driver (it holds
// thousands): one wake-up for several. Otherwise the wait ends as soon as input is in, so
// that the first character of a reply is seen at once.
void TtyBackend::wait(uint64_t now_ns, uint64_t until_ns) {
  if (!fd_ || until_ns <= now_ns) return;
  bool watch = false;
  const uint64_t ns = arrived_.rest_ns(now_ns, until_ns, line_.char_ns(), &watch);
  pollfd p{};
  p.fd = fd_.get();
  p.events = static_cast<short>(POLLIN | (pending_tx_.empty() ? 0 : POLLOUT));
  const timespec ts{static_cast<time_t>(ns / 1000000000ull),
                    static_cast<long>(ns % 1000000000ull)};
  // Whatever woke it, the next poll of the UART looks.
  ::ppoll(watch ? &p : nullptr, watch ? 1 : 0, &ts, nullptr);
}

bool TtyBackend::take_failure(std::string* why) { return report_.take(why); }

}  // namespace serial
