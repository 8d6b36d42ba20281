// Fuzz target: the untimed and timed line receivers, the block receiver and the waveform
// read, called in any order on a stream of line events. The input's first two bytes choose
// the receivers, two bits a call in turn (0 line, 1 timed line, 2 block, 3 the waveform read
// with its commands, in the first four calls); the rest is the timeline, an event a byte:
//   op = b >> 5, n = b & 31
//   0  n+1 bytes follow, arriving 20 us apart (faster than the line, back to back)
//   1  n+1 bytes follow, arriving at 19200 baud
//   2  one byte follows, with the line errors n & 15 (parity, framing, overrun, break)
//   3  a key: the next byte is its code, an extended key when n is odd
//   4  a pause of (n+1) x 4 ms
//   5  a pause of (n+1) x 50 ms
//   6  the next byte (n+1) x 128 times, 20 us apart (overlong lines, long blocks)
//   7  a CR at 19200 baud
// Every wait must end (the closing key ends what the timeline leaves open), every line
// reception leaves a zero byte in RxBuf, no key outlives a block transfer, and the state
// stays within its ranges.
#include <cstring>

#include "byte_reader.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "line_harness.h"
#include "pc/tick_source.h"
#include "scope/scope.h"

namespace fuzzing {
namespace {

constexpr uint64_t kUs = 1000, kMs = 1000000;
constexpr uint64_t kFast = 20 * kUs;
constexpr uint64_t kBaud19200 = 521 * kUs;
// One port or clock reading: a byte read takes three, well inside the 20 us of a fast byte.
constexpr uint64_t kClockStepNs = 5 * kUs;
constexpr uint64_t kMaxPauses = 1500 * kMs;   // the timeline's pauses stop counting here
// No wait may last this long after the timeline's end: the closing key ends the line
// receivers at once, the block receiver drains for a few ticks, a waveform read sends two
// commands first.
constexpr uint64_t kHangAfter = 5000 * kMs;

uint64_t lay_out_timeline(LineHarness& h, ByteReader& in) {
  h.line().reserve(in.left() * 8);
  uint64_t t = h.now() + kFast;
  uint64_t paused = 0;
  auto pause = [&](uint64_t ns) {
    if (paused + ns > kMaxPauses) return;
    paused += ns;
    t += ns;
  };
  while (!in.empty()) {
    const uint8_t b = in.byte();
    const unsigned n = b & 31u;
    switch (b >> 5) {
      case 0:
      case 1: {
        const uint64_t gap = (b >> 5) == 0 ? kFast : kBaud19200;
        for (unsigned k = 0; k <= n && !in.empty(); ++k) h.byte_at(in.byte(), 0, t += gap);
        break;
      }
      case 2:
        h.byte_at(in.byte(), static_cast<uint8_t>(n & 15u), t += kBaud19200);
        break;
      case 3:
        h.key_at(t, in.byte(), (n & 1u) != 0);
        break;
      case 4:
        pause((n + 1) * 4 * kMs);
        break;
      case 5:
        pause((n + 1) * 50 * kMs);
        break;
      case 6: {
        const uint8_t v = in.byte();
        for (unsigned k = 0; k < (n + 1) * 128; ++k) h.byte_at(v, 0, t += kFast);
        break;
      }
      default:
        h.byte_at('\r', 0, t += kBaud19200);
        break;
    }
  }
  return t;
}

bool rxbuf_has_end() { return std::memchr(RxBuf, 0, sizeof RxBuf) != nullptr; }

}  // namespace

void fuzz_receivers(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint16_t choices = in.u16();
  LineHarness h(kClockStepNs);
  const uint64_t end = lay_out_timeline(h, in);

  for (int call = 0; call < 32; ++call) {
    if (call > 0 && h.timeline_done()) break;
    h.arm_closing_key();
    h.set_deadline((end > h.now() ? end : h.now()) + kHangAfter);
    std::memset(RxBuf, 'x', sizeof RxBuf);   // a line must bring its own zero byte
    const unsigned which = (choices >> ((call % 8) * 2)) & 3u;
    switch (which) {
      case 0:
        if (rcv_tds_dat() == 0) fuzz_expect(rxbuf_has_end(), "untimed line without zero byte");
        break;
      case 1:
        if (rcv_tds_dat_t() == 0) fuzz_expect(rxbuf_has_end(), "timed line without zero byte");
        break;
      case 2:
        rcv_wave_dat();
        fuzz_expect(!h.pc().keys().waiting(), "a key outlived a block transfer");
        break;
      default:
        // The whole waveform read sends its two commands first, which takes long on the
        // virtual clock: the first few calls only, later ones take the block alone.
        if (call >= 4) {
          rcv_wave_dat();
          fuzz_expect(!h.pc().keys().waiting(), "a key outlived a block transfer");
          break;
        }
        read_wave(static_cast<uint16_t>(call));
        fuzz_expect(!h.pc().keys().waiting(), "a key outlived a waveform read");
        break;
    }
    LineHarness::check_state();
  }
}

}  // namespace fuzzing
