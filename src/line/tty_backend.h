// The serial line as a termios device (/dev/ttyS0, /dev/ttyUSB0, a pty): every termios and
// serial ioctl of the program lives in tty_backend.cpp. Raw, no flow control, errors marked
// per byte (PARMRK); settings the device will not take are skipped, not fatal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "line/arrival_queue.h"
#include "line/line_report.h"
#include "line/parmrk.h"
#include "pc/serial_backend.h"

struct termios;

namespace serial {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

class TtyBackend final : public pc::SerialBackend {
 public:
  explicit TtyBackend(std::string path);
  ~TtyBackend() override = default;

  bool open(std::string* why) override;
  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override;
  void set_modem(bool dtr, bool rts) override;
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool take_failure(std::string* why) override;
  // What has been read from the driver is known; what comes after it is not, but the
  // device can be waited on.
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override;
  bool can_wait() const override { return static_cast<bool>(fd_); }
  // What has been read waits here while the FIFO is full; the driver holds the rest.
  bool holds_input() const override { return true; }
  void wait(uint64_t now_ns, uint64_t until_ns) override;

  const std::string& path() const { return report_.name(); }
  bool is_open() const { return static_cast<bool>(fd_); }
  // Settings the device would not take, as short texts ("parity even"), since opening.
  const std::vector<std::string>& skipped() const { return skipped_; }
  // Told the first time a line setting the data depend on (speed, word, parity) does not
  // take, or output is dropped: "/dev/ttyUSB0 does not take parity mark". What a device
  // simply lacks (a pty's break and modem lines) is only kept in skipped().
  void on_refused(std::function<void(const std::string& text)> told) {
    refused_ = std::move(told);
  }
  // Told once, in place of a refusal, when the device takes no parity at all (a pty): "PATH
  // takes no parity (even asked for): the line goes on without it".
  void on_no_parity(std::function<void(const std::string& text)> told) {
    noted_ = std::move(told);
  }

 private:
  void apply_line();
  // One change of the device's settings, read back to see whether it took.
  // `what` names the setting once for all its values; `said` is what is told the first time
  // the device does not take it (by default "PATH does not take WHAT").
  void try_attr(const std::string& what, const std::string& said,
                const std::function<void(termios&)>& change,
                const std::function<bool(const termios&)>& took);
  void skip(const std::string& what);
  // `said` in place of "<path> does not take <what>".
  void refuse(const std::string& what, const std::string& said = {});
  void setting_error(const std::string& what, int e, const std::string& said = {});
  void device_error(const std::string& what, int e);
  bool read_more(uint64_t now_ns);
  void flush_pending();
  bool lost_errno(int e) const;
  void fail(const std::string& reason);

  LineReport report_;              // the path, and a loss not yet taken
  UniqueFd fd_;
  pc::LineSettings line_;               // what the UART asks for
  bool line_known_ = false;
  std::vector<std::string> skipped_;
  std::function<void(const std::string&)> refused_, noted_;
  ParmrkDecoder decoder_;
  ArrivalQueue arrived_;            // decoded, due one character time apart
  std::deque<uint8_t> pending_tx_;  // what the device would not take yet
  bool icount_ok_ = true;           // the driver answers TIOCGICOUNT
  unsigned overruns_ = 0;          // overruns the driver had counted at the last read
  bool overrun_next_ = false;
};

}  // namespace serial
