// Interval timer channel 0 as a down-counter derived from the clock.
#include "pc/interval_timer.h"

#include "pc/tick_source.h"

namespace pc {

IntervalTimer::IntervalTimer(Clock& clock) : clock_(clock), origin_ns_(clock.now_ns()) {}

uint64_t IntervalTimer::counts_now() {
  const uint64_t elapsed = clock_.now_ns() - origin_ns_;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(elapsed) * kPitHz / 1000000000ull);
}

uint64_t IntervalTimer::time_of_counts(uint64_t counts) const {
  const unsigned __int128 scaled = static_cast<unsigned __int128>(counts) * 1000000000ull;
  return origin_ns_ + static_cast<uint64_t>((scaled + kPitHz - 1) / kPitHz);
}

// Rate generator with reload value 0 (65536): 0, 65535, 65534, ... 1, 0, ...
uint16_t IntervalTimer::count_now() { return static_cast<uint16_t>(0x10000u - (counts_now() & 0xFFFF)); }

uint8_t IntervalTimer::read(uint16_t offset) {
  if (offset != 0) return 0xFF;   // channels 1 and 2 are not modelled
  uint16_t v = latched_ ? latch_ : count_now();
  uint8_t b;
  if (!high_next_) {
    b = static_cast<uint8_t>(v & 0xFF);
    high_next_ = true;
    if (latched_) latch_ = v;   // the high byte comes from the same latch
  } else {
    b = static_cast<uint8_t>(v >> 8);
    high_next_ = false;
    latched_ = false;
  }
  return b;
}

void IntervalTimer::write(uint16_t offset, uint8_t value) {
  // Counter-latch command for channel 0: bits 7-6 select channel 0, bits 5-4 are 00.
  if (offset == 3 && (value & 0xF0) == 0x00) {
    if (!latched_) {
      latched_counts_ = counts_now();
      latch_ = static_cast<uint16_t>(0x10000u - (latched_counts_ & 0xFFFF));
      latched_ = true;
      ++latches_;
    }
    high_next_ = false;
  }
}

}  // namespace pc
