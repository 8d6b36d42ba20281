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

// A program that could not poll for a while (a loaded machine, a run under valgrind) finds
// many characters due at once: they are handed over one at a time, at most twice as fast as
// the line brings them, so that the backlog is made up without overflowing the UART's FIFO.
bool SimBackend::receive(uint64_t now_ns, RxChar* out) {
  if (now_ns < next_release_ns_ || !instrument_.transmit(now_ns, out)) return false;
  next_release_ns_ = now_ns + line_.char_ns() / 2;
  return true;
}

// The instrument's own schedule: its next event (a character for the PC, or a command of
// the PC's to act on, which may start an answer) and the end of what it is sending.
bool SimBackend::arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) {
  const uint64_t next = instrument_.next_event_ns();
  *next_ns = next == sim::kNever ? kNoArrival : next;
  *last_ns = std::max(next == sim::kNever ? now_ns : next, instrument_.sending_until_ns());
  return true;
}

}  // namespace pc
