// Credit for handing over characters: it grows at twice the line's rate up to half a FIFO.
#include "pc/backlog_pacer.h"

#include <algorithm>

namespace pc {

uint64_t BacklogPacer::credit(uint64_t now_ns, uint64_t char_ns) {
  const uint64_t cap = kBurstChars * char_ns;
  if (now_ns > at_ns_) {
    const uint64_t grown = now_ns - at_ns_;
    credit_ns_ = grown >= cap ? cap : std::min(cap, credit_ns_ + 2 * grown);
    at_ns_ = now_ns;
  }
  return std::min(credit_ns_, cap);   // a lower baud rate than before lowers the cap too
}

bool BacklogPacer::take(uint64_t now_ns, uint64_t char_ns) {
  const uint64_t left = credit(now_ns, char_ns);
  if (left < char_ns) return false;
  credit_ns_ = left - char_ns;
  return true;
}

uint64_t BacklogPacer::next_ns(uint64_t now_ns, uint64_t char_ns) {
  const uint64_t left = credit(now_ns, char_ns);
  return left >= char_ns ? now_ns : now_ns + (char_ns - left + 1) / 2;
}

}  // namespace pc
