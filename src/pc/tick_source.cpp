// BIOS tick count from the clock.
#include "pc/tick_source.h"

namespace pc {

TickSource::TickSource(Clock& clock, uint32_t start_ticks)
    : clock_(clock), origin_ns_(clock.now_ns()), start_(start_ticks % kTicksPerDay) {}

uint32_t TickSource::ticks() {
  uint64_t elapsed = clock_.now_ns() - origin_ns_;
  // ticks = elapsed * 1193182 / 65536 / 1e9, kept exact in 128 bits
  unsigned __int128 t = static_cast<unsigned __int128>(elapsed) * kPitHz;
  uint64_t n = static_cast<uint64_t>(t / (65536ull * 1000000000ull));
  return static_cast<uint32_t>((start_ + n) % kTicksPerDay);
}

}  // namespace pc
