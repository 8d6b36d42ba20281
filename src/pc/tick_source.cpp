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

uint64_t TickSource::next_tick_ns(uint64_t now_ns) const {
  const uint64_t elapsed = now_ns > origin_ns_ ? now_ns - origin_ns_ : 0;
  const unsigned __int128 per = 65536ull * 1000000000ull;   // ns x kPitHz in one tick
  const unsigned __int128 n = static_cast<unsigned __int128>(elapsed) * kPitHz / per + 1;
  // The first nanosecond at which elapsed * kPitHz reaches n ticks.
  const unsigned __int128 at = (n * per + kPitHz - 1) / kPitHz;
  return origin_ns_ + static_cast<uint64_t>(at);
}

}  // namespace pc
