// Busy waits: whole ticks of the BIOS tick count, and 10 ms, 1 ms and 100 us units counted
// on channel 0 of the interval timer.
#include "state/viewer_state.h"
#include "link/link.h"

namespace {

constexpr uint16_t kPitCommand = 0x43;
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint8_t kPitLatch0 = 0x06;   // counter latch, channel 0

// Counts of the 1193182 Hz timer input in one unit of each fine wait (1 ms: link.h).
constexpr uint16_t kCounts10ms = 11932;
constexpr uint16_t kCounts100us = 119;

uint16_t read_timer0() {
  outportb(kPitCommand, kPitLatch0);
  uint16_t lo = inportb(kPitChannel0);
  uint16_t hi = inportb(kPitChannel0);
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Each unit ends at the first reading more than `limit` counts after the end of the one
// before; the down-counter's difference is taken modulo 65536, so a reload between two
// readings still counts.
void wait_timer_units(uint16_t n, uint16_t limit) {
  if (n == 0) return;
  uint16_t c1 = read_timer0();
  while (n != 0) {
    uint16_t c2 = read_timer0();
    if (static_cast<uint16_t>(c1 - c2) > limit) {
      c1 = c2;
      --n;
    }
  }
}

}  // namespace

uint32_t ticks_since(uint32_t since) {
  uint32_t now = *Count55mS;
  if (now >= since) return now - since;
  return now + (kTicksPerDay - since);   // the count went back to 0 at midnight
}

void wait55ms(uint16_t ms55) {
  uint32_t old_ct = *Count55mS;
  uint32_t until = static_cast<uint32_t>(ms55) + 1;
  while (ticks_since(old_ct) < until) {
  }
}

void sync55ms() {
  uint32_t ct = *Count55mS;
  while (*Count55mS == ct) {
  }
}

void wait10ms(uint16_t ms10) { wait_timer_units(ms10, kCounts10ms); }
void wait1ms(uint16_t ms1) { wait_timer_units(ms1, kTimerCounts1ms); }
void wait100us(uint16_t us100) { wait_timer_units(us100, kCounts100us); }
