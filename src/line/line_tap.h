// A back end put between the UART and the line that shows what passes to its observers:
// the settings, the break, the modem lines and every byte in both directions, each with its
// time; they only look and never change what passes.
#pragma once

#include <cstdint>
#include <vector>

#include "line/forwarding_backend.h"
#include "line/line_observer.h"

namespace serial {

class LineTap final : public ForwardingBackend {
 public:
  explicit LineTap(pc::SerialBackend& line) : ForwardingBackend(line) {}

  // Observers are told in the order they were added.
  void add_observer(LineObserver* o) { observers_.push_back(o); }

  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override;
  void set_modem(bool dtr, bool rts) override;
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;

 private:
  std::vector<LineObserver*> observers_;
  uint64_t last_ns_ = 0;   // the latest time the UART told: settings and modem changes carry none
};

}  // namespace serial
