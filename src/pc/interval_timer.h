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

  // Counts of the timer input since it started: at the last latch command that latched,
  // and the first time at which `counts` have passed. The counter reads as their low 16
  // bits, falling.
  uint64_t latched_counts() const { return latched_counts_; }
  uint64_t latches() const { return latches_; }
  uint64_t time_of_counts(uint64_t counts) const;

 private:
  uint64_t counts_now();
  uint16_t count_now();
  Clock& clock_;
  uint64_t origin_ns_;
  uint16_t latch_ = 0;
  uint64_t latched_counts_ = 0;
  uint64_t latches_ = 0;
  bool latched_ = false;
  bool high_next_ = false;   // the next read of port 0x40 gives the high byte
};

}  // namespace pc
