// The BIOS tick count from a Clock: 1193182 / 65536 (about 18.2065) ticks a second, and,
// like the PC's, it starts again from 0 at midnight (0x1800B0 ticks a day). A start value
// near the end of the day lets tests cross midnight.
#pragma once

#include <cstdint>

#include "pc/clock.h"

namespace pc {

constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint64_t kPitHz = 1193182;

class TickSource {
 public:
  explicit TickSource(Clock& clock, uint32_t start_ticks = 0);
  uint32_t ticks();
  // When the count next grows, on the clock's scale.
  uint64_t next_tick_ns(uint64_t now_ns) const;
  // Nanoseconds of a tick count interval, for tests and timing figures.
  static uint64_t ticks_to_ns(uint64_t ticks) { return ticks * 65536ull * 1000000000ull / kPitHz; }

 private:
  Clock& clock_;
  uint64_t origin_ns_;
  uint32_t start_;
};


}  // namespace pc
