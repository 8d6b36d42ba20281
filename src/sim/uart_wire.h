// One direction of the serial line at the level of bits: the frames a transmitter put on the
// wire (each at its own baud rate and format) and breaks, and a receiver that samples them at
// its own settings as a UART does: it waits for a mark-to-space edge, samples every bit in its
// middle and checks parity and the stop bit. Equal settings give back every byte exactly; other
// settings give the garbage, the parity and framing errors, or the silence of a real line.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/serial_backend.h"

namespace sim {

constexpr uint64_t kNever = UINT64_MAX;

// Nanoseconds from a frame's start to the start of bit slot k (slot 0 is the start bit).
inline uint64_t slot_offset_ns(uint32_t baud, unsigned k) {
  return static_cast<uint64_t>(k) * 1000000000ull / baud;
}
// Duration of one character as its transmitter sends it (start, data, parity, stop bits).
inline uint64_t frame_ns(const pc::LineSettings& line) {
  return line.baud == 0 ? 0 : slot_offset_ns(line.baud, line.frame_bits());
}

class Wire {
 public:
  // Puts `byte` on the wire in the transmitter's format, starting at `start_ns` or as soon
  // after it as the wire is free. `spoil`: the parity bit inverted, or the stop bit sent as
  // space when there is no parity. Returns the frame's start.
  uint64_t send(uint8_t byte, const pc::LineSettings& line, uint64_t start_ns, bool spoil = false);
  // The line held at space from `from_ns` until end_space (a break).
  void begin_space(uint64_t from_ns);
  void end_space(uint64_t until_ns);
  bool in_space() const;
  // Level at time t: true for mark (idle).
  bool level(uint64_t t) const;
  // First mark-to-space edge at or after `from_ns`, or kNever.
  uint64_t next_falling_edge(uint64_t from_ns) const;
  // End of the last frame or break (0 when nothing was sent).
  uint64_t busy_until() const { return segments_.empty() ? 0 : segments_.back().end_ns(); }
  // Forgets what ended before t.
  void drop_before(uint64_t t);
  // Takes back every frame that starts at or after t (a device clear); returns how many.
  size_t cancel_from(uint64_t t);
  bool empty() const { return segments_.empty(); }

 private:
  struct Segment {
    uint64_t start_ns;
    uint64_t end;       // kNever for a break still going on
    uint32_t baud;      // 0 for a break
    uint8_t slots;
    uint16_t levels;    // bit k: level of slot k
    uint64_t end_ns() const { return end; }
    bool slot_level(unsigned k) const { return baud != 0 && ((levels >> k) & 1u); }
    uint64_t slot_start(unsigned k) const { return start_ns + slot_offset_ns(baud, k); }
  };
  // Level just before segment i starts.
  bool level_before(size_t i) const;
  std::deque<Segment> segments_;
};

struct Decoded {
  pc::RxChar ch;
  uint64_t done_ns = 0;  // the end of its stop bit at the receiver's rate
};

class WireReceiver {
 public:
  // The next character that the receiver, at `line`, has completely taken by `horizon_ns`.
  // A frame is decoded only when the wire is known up to its end, so the caller gives as
  // horizon a time before which nothing more can be put on the wire.
  bool next(const Wire& wire, const pc::LineSettings& line, uint64_t horizon_ns, Decoded* out);
  // Where the receiver looks for the next start bit.
  uint64_t cursor() const { return cursor_; }
  // Time up to which the receiver has read the wire.
  uint64_t sampled_until() const { return sampled_until_; }
  void skip_to(uint64_t t) {
    if (t > cursor_) cursor_ = t;
    if (t > sampled_until_) sampled_until_ = t;
  }

 private:
  uint64_t cursor_ = 0;
  uint64_t sampled_until_ = 0;
};

}  // namespace sim
