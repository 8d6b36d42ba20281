// How a serial back end hands over characters that were due while the program could not
// poll (a loaded machine gave its processor to others, a run under valgrind): half the
// UART's FIFO at once, the rest at twice the line's rate until the backlog is made up. A
// program that polls in time sees every character when it is due; one that drains the FIFO
// whenever it looks never sees it overflow, however late it looks.
#pragma once

#include <cstdint>

namespace pc {

class BacklogPacer {
 public:
  static constexpr uint64_t kBurstChars = 8;   // half the UART's FIFO

  // Whether a character may be handed over at now_ns; when so, it is counted as handed.
  bool take(uint64_t now_ns, uint64_t char_ns);
  // The earliest time at which the next character may be handed over.
  uint64_t next_ns(uint64_t now_ns, uint64_t char_ns);

 private:
  uint64_t credit(uint64_t now_ns, uint64_t char_ns);
  uint64_t credit_ns_ = 0;   // character time that may still be handed over at once
  uint64_t at_ns_ = 0;       // when the credit was last brought up to date
};

}  // namespace pc
