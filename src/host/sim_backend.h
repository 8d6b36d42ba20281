// The serial line to the simulated instrument of src/sim/, in the same process: the UART's
// break edges, line settings and characters go to the instrument at the times the UART
// gives, and the instrument's characters come back when its model says they have arrived.
// The instrument models its own baud rate, parity and the garbling of a mismatch; this is
// only the plug between the two.
#pragma once

#include <cstdint>

#include "pc/serial_backend.h"

namespace sim {
class Instrument;
}

namespace host {

class SimBackend final : public pc::SerialBackend {
 public:
  explicit SimBackend(sim::Instrument& instrument) : instrument_(instrument) {}

  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override;
  // RTS reaches the instrument's CTS (its hard flagging looks at it); DTR nothing.
  void set_modem(bool dtr, bool rts) override;
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override;
  // The instrument's characters wait on its line model while the FIFO is full.
  bool holds_input() const override { return true; }

 private:
  sim::Instrument& instrument_;
  pc::LineSettings line_;
};

}  // namespace host
