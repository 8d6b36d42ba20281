// The pty and serial device ends of tdssim.
#include "sim/viewer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "line/termios_line.h"


namespace sim {

namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

PtyPort::PtyPort() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) throw std::runtime_error(errno_text("posix_openpt"));
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    std::string why = errno_text("grantpt/unlockpt");
    close(master_);
    throw std::runtime_error(why);
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    std::string why = errno_text("ptsname");
    close(master_);
    throw std::runtime_error(why);
  }
  path_ = name;
  // Raw mode on the slave side (the master's termios calls reach it), 19200 8N1 until the
  // viewer sets its own.
  serial::set_line(master_, pc::LineSettings{19200, 8, 1, pc::Parity::None}, nullptr);
  // Until the slave has been opened once the master does not report its closing; open and
  // close it, so that "hung up" means "the viewer has not opened it".
  int s = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (s >= 0) close(s);
  notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ >= 0 && inotify_add_watch(notify_, path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    close(notify_);
    notify_ = -1;  // the server then looks now and then
  }
}

PtyPort::~PtyPort() {
  if (notify_ >= 0) close(notify_);
  if (master_ >= 0) close(master_);
}

bool PtyPort::connected() {
  struct pollfd p {master_, 0, 0};
  if (poll(&p, 1, 0) < 0) return false;
  return !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

pc::LineSettings PtyPort::peer_line(const pc::LineSettings& own) {
  pc::LineSettings line;
  return serial::read_line(master_, &line) ? line : own;
}

bool PtyPort::take_reopened() {
  if (notify_ < 0) return false;
  bool reopened = false;
  alignas(struct inotify_event) char buf[4096];
  ssize_t n;
  while ((n = ::read(notify_, buf, sizeof buf)) > 0) {
    for (ssize_t pos = 0; pos < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buf + pos);
      if (e->mask & IN_CLOSE) closed_seen_ = true;
      if ((e->mask & IN_OPEN) && closed_seen_) {
        reopened = true;
        closed_seen_ = false;
      }
      pos += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
    }
  }
  return reopened;
}

bool PtyPort::read(std::vector<PortInput>* out, std::string* why) {
  uint8_t buf[512];
  const size_t had = out->size();
  while (out->size() - had < kMaxReadAtOnce) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) out->push_back(PortInput{PortInput::Byte, buf[i]});
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more; EIO: the viewer has closed the slave, which connected() tells.
    if (n < 0 && errno != EAGAIN && errno != EIO) {
      *why = errno_text("read " + path_);
      return false;
    }
    return true;
  }
  return true;
}

long PtyPort::write(const uint8_t* data, size_t n, std::string* why) {
  ssize_t w = ::write(master_, data, n);
  if (w >= 0) return w;
  if (errno == EAGAIN || errno == EINTR || errno == EIO) return 0;
  *why = errno_text("write " + path_);
  return -1;
}

DevicePort::DevicePort(const std::string& path, const pc::LineSettings& own) : path_(path) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(errno_text(path));
  if (ioctl(fd_, TIOCEXCL) != 0) {
    std::string why = errno_text(path + ": TIOCEXCL");
    close(fd_);
    throw std::runtime_error(why);
  }
  try {
    configure(own);
  } catch (...) {
    close(fd_);
    throw;
  }
}

DevicePort::~DevicePort() {
  if (fd_ >= 0) close(fd_);
}

void DevicePort::configure(const pc::LineSettings& line) {
  std::string why;
  if (!serial::set_line(fd_, line, &why)) throw std::runtime_error(path_ + ": " + why);
  line_ = line;
}

void DevicePort::follow(const pc::LineSettings& own) {
  if (own == line_) return;
  serial::drain_output(fd_);  // what was written at the old settings leaves at them
  configure(own);
}

bool DevicePort::read(std::vector<PortInput>* out, std::string* why) {
  uint8_t buf[512];
  const size_t had = out->size();
  while (out->size() - had < kMaxReadAtOnce) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n < 0) {
      *why = errno_text("read " + path_);
      return false;
    }
    if (n == 0) {
      // Raw mode reads 0 when nothing is waiting; a device that is gone reports a hang-up.
      struct pollfd p {fd_, 0, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        *why = path_ + ": device hung up";
        return false;
      }
      return true;
    }
    // A character with a parity or framing error stays in the stream, marked: it took its
    // time on the line, and the instrument ignores it as it ignores any such character.
    chars_.clear();
    parmrk_.feed(buf, size_t(n), line_.parity != pc::Parity::None, &chars_);
    for (const pc::RxChar& c : chars_) {
      if (c.line_break)
        out->push_back(PortInput{PortInput::Break, 0});
      else if (c.parity_error || c.framing_error)
        out->push_back(PortInput{PortInput::Flawed, c.value});
      else
        out->push_back(PortInput{PortInput::Byte, c.value});
    }
  }
  return true;
}

long DevicePort::write(const uint8_t* data, size_t n, std::string* why) {
  ssize_t w = ::write(fd_, data, n);
  if (w >= 0) return w;
  if (errno == EAGAIN || errno == EINTR) return 0;
  *why = errno_text("write " + path_);
  return -1;
}

}  // namespace sim
