// Bit-level model of one direction of the serial line and of the UART receiver at its end.
#include "sim/uart_wire.h"

#include <algorithm>

namespace sim {

namespace {

bool parity_bit(uint8_t data, unsigned bits, pc::Parity p) {
  unsigned ones = 0;
  for (unsigned i = 0; i < bits; ++i) ones += (data >> i) & 1u;
  switch (p) {
    case pc::Parity::Odd: return (ones & 1u) == 0;
    case pc::Parity::Even: return (ones & 1u) != 0;
    case pc::Parity::Mark: return true;
    case pc::Parity::Space: return false;
    case pc::Parity::None: break;
  }
  return true;
}

}  // namespace

uint64_t Wire::send(uint8_t byte, const pc::LineSettings& line, uint64_t start_ns, bool spoil) {
  if (line.baud == 0 || in_space()) return start_ns;  // a break keeps the line at space
  Segment s{};
  s.start_ns = std::max(start_ns, busy_until());
  // After a break the line is at mark for at least a bit before the next start bit.
  if (!segments_.empty() && segments_.back().baud == 0)
    s.start_ns = std::max(s.start_ns, segments_.back().end + slot_offset_ns(line.baud, 1));
  s.baud = line.baud;
  s.slots = static_cast<uint8_t>(line.frame_bits());
  s.end = s.start_ns + slot_offset_ns(line.baud, s.slots);
  unsigned k = 1;  // slot 0, the start bit, is space
  uint16_t levels = 0;
  for (unsigned i = 0; i < line.data_bits; ++i, ++k)
    if ((byte >> i) & 1u) levels |= static_cast<uint16_t>(1u << k);
  bool spoil_stop = spoil;
  if (line.parity != pc::Parity::None) {
    bool p = parity_bit(byte, line.data_bits, line.parity);
    if (spoil) p = !p;
    spoil_stop = false;
    if (p) levels |= static_cast<uint16_t>(1u << k);
    ++k;
  }
  for (unsigned i = 0; i < line.stop_bits; ++i, ++k)
    if (!(spoil_stop && i == 0)) levels |= static_cast<uint16_t>(1u << k);
  if (spoil_stop) {
    // A bit of idle after the bad stop bit, so that the next start bit is an edge again
    // and only this character is lost to the framing error.
    levels |= static_cast<uint16_t>(1u << k);
    ++s.slots;
    s.end = s.start_ns + slot_offset_ns(line.baud, s.slots);
  }
  s.levels = levels;
  segments_.push_back(s);
  return s.start_ns;
}

void Wire::begin_space(uint64_t from_ns) {
  if (in_space()) return;
  Segment s{};
  s.start_ns = std::max(from_ns, busy_until());
  s.end = kNever;
  segments_.push_back(s);
}

void Wire::end_space(uint64_t until_ns) {
  if (!in_space()) return;
  Segment& s = segments_.back();
  s.end = std::max(until_ns, s.start_ns);
}

bool Wire::in_space() const { return !segments_.empty() && segments_.back().end == kNever; }

bool Wire::level(uint64_t t) const {
  // The last segment that starts at or before t.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), t,
                             [](uint64_t v, const Segment& s) { return v < s.start_ns; });
  if (it == segments_.begin()) return true;
  const Segment& s = *(it - 1);
  if (t >= s.end) return true;  // after it and before the next one: idle
  if (s.baud == 0) return false;
  auto k = static_cast<unsigned>((t - s.start_ns) * s.baud / 1000000000ull);
  if (k >= s.slots) k = s.slots - 1u;
  while (k + 1 < s.slots && s.slot_start(k + 1) <= t) ++k;
  while (k > 0 && s.slot_start(k) > t) --k;
  return s.slot_level(k);
}

bool Wire::level_before(size_t i) const {
  if (i == 0) return true;
  const Segment& prev = segments_[i - 1];
  if (prev.end != segments_[i].start_ns) return true;
  return prev.baud == 0 ? false : prev.slot_level(prev.slots - 1u);
}

uint64_t Wire::next_falling_edge(uint64_t from_ns) const {
  // The first segment that ends after from_ns.
  auto first = std::upper_bound(segments_.begin(), segments_.end(), from_ns,
                                [](uint64_t v, const Segment& s) { return v < s.end; });
  for (auto i = static_cast<size_t>(first - segments_.begin()); i < segments_.size(); ++i) {
    const Segment& s = segments_[i];
    if (s.baud == 0) {
      if (s.start_ns >= from_ns && level_before(i)) return s.start_ns;
      continue;
    }
    bool prev = level_before(i);
    for (unsigned k = 0; k < s.slots; ++k) {
      bool lv = s.slot_level(k);
      if (prev && !lv) {
        uint64_t edge = s.slot_start(k);
        if (edge >= from_ns) return edge;
      }
      prev = lv;
    }
  }
  return kNever;
}

void Wire::drop_before(uint64_t t) {
  // Keep the last segment so that the level before the next one stays known.
  while (segments_.size() > 1 && segments_.front().end <= t) segments_.pop_front();
}

size_t Wire::cancel_from(uint64_t t) {
  size_t n = 0;
  while (!segments_.empty() && segments_.back().start_ns >= t && segments_.back().baud != 0) {
    segments_.pop_back();
    ++n;
  }
  return n;
}

bool WireReceiver::next(const Wire& wire, const pc::LineSettings& line, uint64_t horizon_ns,
                        Decoded* out) {
  if (line.baud == 0) return false;
  uint64_t edge = wire.next_falling_edge(cursor_);
  if (edge == kNever) return false;
  const unsigned data = line.data_bits;
  const bool has_parity = line.parity != pc::Parity::None;
  const unsigned slots = 1 + data + (has_parity ? 1 : 0) + 1;  // the receiver checks one stop bit
  const uint64_t done = edge + slot_offset_ns(line.baud, slots);
  if (done > horizon_ns) return false;
  auto sample = [&](unsigned k) {
    return wire.level(edge + (2ull * k + 1) * 1000000000ull / (2ull * line.baud));
  };
  uint8_t value = 0;
  for (unsigned i = 0; i < data; ++i)
    if (sample(1 + i)) value = static_cast<uint8_t>(value | (1u << i));
  Decoded d;
  d.ch.value = value;
  unsigned k = 1 + data;
  if (has_parity) {
    bool p = sample(k++);
    d.ch.parity_error = p != parity_bit(value, data, line.parity);
  }
  d.ch.framing_error = !sample(k);
  d.done_ns = done;
  // The start bit of the next character is looked for from the middle of this stop bit on.
  cursor_ = edge + (2ull * k + 1) * 1000000000ull / (2ull * line.baud);
  sampled_until_ = std::max(sampled_until_, done);
  *out = d;
  return true;
}

}  // namespace sim
