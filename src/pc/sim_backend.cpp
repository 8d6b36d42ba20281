// Plug between the UART model and the simulated instrument.
#include "pc/sim_backend.h"

#include <algorithm>

#include "sim/instrument.h"

namespace pc {

void SimBackend::configure(const LineSettings& line) {
  line_ = line;
  instrument_.set_pc_line(line);
}

void SimBackend::set_break(bool on, uint64_t t_ns) { instrument_.line_break(on, t_ns); }

// The instrument takes a character once its last bit is in: one character time, at the
// PC's settings, after its start bit began.
void SimBackend::transmit(uint8_t byte, uint64_t start_ns) {
  instrument_.receive(byte, start_ns + line_.char_ns());
}

namespace {
constexpr uint64_t kBurstChars = 8;   // half the UART's FIFO
}

uint64_t SimBackend::allowance(uint64_t now_ns) {
  const uint64_t cap = kBurstChars * line_.char_ns();
  if (now_ns > allowance_at_ns_) {
    allowance_ns_ = std::min(cap, allowance_ns_ + (now_ns - allowance_at_ns_));
    allowance_at_ns_ = now_ns;
  }
  return allowance_ns_;
}

// A program that could not poll for a while (a loaded machine, a run under valgrind) finds
// many characters due at once: it is handed half a FIFO of them, the rest no faster than
// the line brings them, so that a program that can keep up with the line (valgrind makes
// it many times slower) never overflows the UART's FIFO. A program that polls in time sees
// every character when it is due.
bool SimBackend::receive(uint64_t now_ns, RxChar* out) {
  const uint64_t cost = line_.char_ns();
  if (allowance(now_ns) < cost || !instrument_.transmit(now_ns, out)) return false;
  allowance_ns_ -= cost;
  return true;
}

// The instrument's own schedule: its next event (a character for the PC, or a command of
// the PC's to act on, which may start an answer) and the end of what it is sending; a
// character held back for the backlog's pace comes when the allowance has grown back.
bool SimBackend::arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) {
  uint64_t next = instrument_.next_event_ns();
  const uint64_t until = instrument_.sending_until_ns();
  // Its line still busy with no next character in sight (one is still being taken in):
  // one may come at any moment.
  if (next == sim::kNever && until > now_ns) next = now_ns;
  const uint64_t cost = line_.char_ns(), left = allowance(now_ns);
  const uint64_t paced = left < cost ? now_ns + (cost - left) : 0;
  *next_ns = next == sim::kNever ? kNoArrival : std::max(next, paced);
  *last_ns = std::max(next == sim::kNever ? now_ns : *next_ns, until);
  return true;
}

}  // namespace pc
