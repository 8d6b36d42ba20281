// The PC's I/O port space: device models answer their port ranges; every other port reads
// 0xFF and ignores writes. A bus can record every access, for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // `offset` is the port minus the base the device was attached at.
  virtual uint8_t read(uint16_t offset) = 0;
  virtual void write(uint16_t offset, uint8_t value) = 0;
  // The latest time by which a program waiting on the device should look at it again,
  // because something may have changed by then on its own; kUnchanging when nothing
  // changes until the program acts.
  static constexpr uint64_t kUnchanging = UINT64_MAX;
  virtual uint64_t look_again_ns(uint64_t now_ns) {
    (void)now_ns;
    return kUnchanging;
  }
  // The earliest time at which input from outside (a received character) may show, where
  // that is known; kUnchanging when none is on its way or it cannot be known.
  virtual uint64_t next_input_ns(uint64_t now_ns) {
    (void)now_ns;
    return kUnchanging;
  }
  // Whether input from outside may come at any time, unforeseen, on a device that can be
  // waited on (a real serial port); wait_for_input then rests until it comes or until_ns.
  virtual bool input_unforeseen(uint64_t now_ns) {
    (void)now_ns;
    return false;
  }
  virtual void wait_for_input(uint64_t now_ns, uint64_t until_ns) {
    (void)now_ns, (void)until_ns;
  }
};

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess& o) const {
    return write == o.write && port == o.port && value == o.value;
  }
};

class PortBus {
 public:
  void attach(uint16_t base, uint16_t count, PortDevice& device);
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // The earliest look_again_ns and next_input_ns of the devices.
  uint64_t look_again_ns(uint64_t now_ns);
  uint64_t next_input_ns(uint64_t now_ns);
  // Whether a device's input comes unforeseen; wait_for_input waits on the first such one.
  bool input_unforeseen(uint64_t now_ns);
  void wait_for_input(uint64_t now_ns, uint64_t until_ns);

  void record(bool on) { recording_ = on; }
  const std::vector<PortAccess>& log() const { return log_; }
  void clear_log() { log_.clear(); }

 private:
  struct Range {
    uint16_t base;
    uint16_t count;
    PortDevice* device;
  };
  Range* find(uint16_t port);
  std::vector<Range> ranges_;
  bool recording_ = false;
  std::vector<PortAccess> log_;
};

}  // namespace pc
