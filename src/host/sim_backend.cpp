// Plug between the UART model and the simulated instrument.
#include "host/sim_backend.h"

#include <algorithm>

#include "sim/instrument.h"

namespace host {

void SimBackend::configure(const pc::LineSettings& line) {
  line_ = line;
  instrument_.set_pc_line(line);
}

void SimBackend::set_break(bool on, uint64_t t_ns) { instrument_.line_break(on, t_ns); }

void SimBackend::set_modem(bool, bool rts) { instrument_.set_pc_rts(rts); }

// The instrument takes a character once its last bit is in: one character time, at the
// PC's settings, after its start bit began.
void SimBackend::transmit(uint8_t byte, uint64_t start_ns) {
  instrument_.receive(byte, start_ns + line_.char_ns());
}

bool SimBackend::receive(uint64_t now_ns, pc::RxChar* out) {
  return instrument_.transmit(now_ns, out);
}

// The instrument's own schedule: its next event (a character for the PC, or a command of
// the PC's to act on, which may start an answer) and the end of what it is sending.
bool SimBackend::arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) {
  uint64_t next = instrument_.next_event_ns();
  const uint64_t until = instrument_.sending_until_ns();
  // Its line still busy with no next character in sight (one is still being taken in):
  // one may come at any moment.
  if (next == sim::kNever && until > now_ns) next = now_ns;
  *next_ns = next == sim::kNever ? kNoArrival : next;
  *last_ns = std::max(next == sim::kNever ? now_ns : *next_ns, until);
  return true;
}

}  // namespace host
