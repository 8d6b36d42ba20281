// Where tdssim meets the viewer: a new pty (the viewer opens its slave side) or a real serial
// device for a null-modem cable. Both carry bytes; a device also reports breaks, a pty tells
// when the viewer opens and closes it and what line settings the viewer has set on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "line/parmrk.h"
#include "pc/serial_backend.h"

namespace sim {

struct PortInput {
  // A byte, a byte that came with a parity or framing error, a break.
  enum Kind { Byte, Flawed, Break } kind = Byte;
  uint8_t byte = 0;
};

class ViewerPort {
 public:
  virtual ~ViewerPort() = default;
  // The descriptor that carries the bytes.
  virtual int fd() const = 0;
  // A descriptor that becomes readable when the viewer opens or closes the port (-1: none).
  virtual int notify_fd() const { return -1; }
  // Reads what notify_fd() reported: true when the viewer closed the port and opened it
  // again since the last call (too fast, maybe, for connected() to have shown it).
  virtual bool take_reopened() { return false; }
  // Whether the viewer is there now; for a pty, whether its slave side is open.
  virtual bool connected() = 0;
  // Whether the viewer's opening of the port stands for a break (a pty carries none).
  virtual bool opening_is_break() const = 0;
  // The settings at which the viewer's end of the line runs.
  virtual pc::LineSettings peer_line(const pc::LineSettings& own) = 0;
  // The instrument's own settings, which a serial device must follow; called when nothing
  // sent at the old settings is still on its way.
  virtual void follow(const pc::LineSettings& own) { (void)own; }
  // Everything that has arrived; false when the port has failed (why in *why).
  virtual bool read(std::vector<PortInput>* out, std::string* why) = 0;
  // Bytes written, possibly fewer than n when the peer does not read; -1 on failure.
  virtual long write(const uint8_t* data, size_t n, std::string* why) = 0;
  // Ends the connection of a viewer that misbehaves, so that the next one can come; false
  // for a port that has no such thing (a pty, a device), which is slowed down instead.
  virtual bool drop_client() { return false; }
};

// At most this many bytes are taken from a port at one call, so that a peer that keeps
// sending cannot make one read without end.
constexpr size_t kMaxReadAtOnce = 4096;

// A new pseudo-terminal in raw mode. Its master side stays with tdssim; the viewer opens the
// slave, whose path() tdssim prints.
class PtyPort final : public ViewerPort {
 public:
  PtyPort();  // throws std::runtime_error
  ~PtyPort() override;
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  const std::string& path() const { return path_; }
  int fd() const override { return master_; }
  int notify_fd() const override { return notify_; }
  bool connected() override;
  bool opening_is_break() const override { return true; }
  pc::LineSettings peer_line(const pc::LineSettings& own) override;
  bool read(std::vector<PortInput>* out, std::string* why) override;
  long write(const uint8_t* data, size_t n, std::string* why) override;
  bool take_reopened() override;

 private:
  int master_ = -1;
  int notify_ = -1;  // inotify on the slave's path: opened, closed
  bool closed_seen_ = false;
  std::string path_;
};

// A serial device at the instrument's own settings, raw, breaks and errors marked.
class DevicePort final : public ViewerPort {
 public:
  DevicePort(const std::string& path, const pc::LineSettings& own);  // throws
  ~DevicePort() override;
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  int fd() const override { return fd_; }
  bool connected() override { return true; }
  bool opening_is_break() const override { return false; }
  // The device decodes at its own settings, which follow the instrument's.
  pc::LineSettings peer_line(const pc::LineSettings&) override { return line_; }
  void follow(const pc::LineSettings& own) override;
  bool read(std::vector<PortInput>* out, std::string* why) override;
  long write(const uint8_t* data, size_t n, std::string* why) override;

 private:
  void configure(const pc::LineSettings& line);
  int fd_ = -1;
  std::string path_;
  pc::LineSettings line_;
  serial::ParmrkDecoder parmrk_;
  std::vector<pc::RxChar> chars_;
};

}  // namespace sim
