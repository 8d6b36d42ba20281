// The judge of what the viewer waits for from the instrument.
#include "ui/instrument_wait.h"

#include <algorithm>

namespace ui {

void InstrumentWait::Side::began(uint64_t t_ns) {
  sent_ns = std::max(sent_ns, t_ns);
  first_rx_ns = kNoDeadline;
}

void InstrumentWait::Side::line_break(bool, uint64_t t_ns) { began(t_ns); }

void InstrumentWait::Side::line_sent(uint8_t byte, uint64_t t_ns) {
  began(t_ns);
  if (byte == '\r' || byte == '\n') {
    if (!line.empty()) command = line;
    line.clear();
  } else if (line.size() < 200) {
    line += char(byte);
  }
}

void InstrumentWait::Side::line_received(const pc::RxChar&, uint64_t t_ns) {
  last_rx_ns = std::max(last_rx_ns, t_ns);
  // A character of the answer may arrive while the command's last one is still going out.
  if (first_rx_ns == kNoDeadline && t_ns >= sent_ns) first_rx_ns = t_ns;
}

void InstrumentWait::poll(pc::Machine& m, bool waiting_for_key) {
  if (!started_) {
    started_ = true;
    system_.began(m.clock().now_ns());   // the run begins waiting for the instrument
  }
  // A transaction of the host's begins its wait, before its first character goes out.
  const bool host_in_use = host_ && host_->in_use();
  if (host_in_use && !host_in_use_) host_side_.began(m.clock().now_ns());
  host_in_use_ = host_in_use;
  if (!m.polling_keyboard()) return;
  const bool at_key_wait = waiting_for_key || m.waiting_in_getch();
  // Leaving the key wait begins a wait of the program's; the clock is read only then.
  if (at_key_wait_ && !at_key_wait) system_.began(m.clock().now_ns());
  at_key_wait_ = at_key_wait;
}

InstrumentWait::Who InstrumentWait::who() const {
  if (!started_) return Who::Nobody;
  if (!at_key_wait_) return Who::Program;
  return host_in_use_ ? Who::Host : Who::Nobody;
}

uint64_t InstrumentWait::since_ns() const {
  return who() == Who::Nobody ? 0 : side().sent_ns;
}

uint64_t InstrumentWait::silent_since_ns() const {
  const Side& s = side();
  return std::max(s.sent_ns, s.first_rx_ns == kNoDeadline ? 0 : s.last_rx_ns);
}

uint64_t InstrumentWait::sending_since_ns() const { return side().first_rx_ns; }

}  // namespace ui
