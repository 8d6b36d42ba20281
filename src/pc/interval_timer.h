// Channel 0 of the programmable interval timer, ports 0x40 to 0x43: a 16-bit down-counter
// falling one count per 1/1193182 s (rate-generator mode), read by the latch command 0x06
// on port 0x43 followed by two reads of port 0x40, low byte first. Only reading is modelled:
// the program never reprograms the timer.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/port_bus.h"

namespace pc {

class IntervalTimer final : public PortDevice {
 public:
  static constexpr uint16_t kBase = 0x40;
  static constexpr uint16_t kPorts = 4;

  explicit IntervalTimer(Clock& clock);
  uint8_t read(uint16_t offset) override;
  void write(uint16_t offset, uint8_t value) override;

 private:
  uint16_t count_now();
  Clock& clock_;
  uint64_t origin_ns_;
  uint16_t latch_ = 0;
  bool latched_ = false;
  bool high_next_ = false;   // the next read of port 0x40 gives the high byte
};

}  // namespace pc
