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
