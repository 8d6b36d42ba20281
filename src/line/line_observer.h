// Something that watches the serial line as the UART uses it: settings, break, modem lines
// and every byte in both directions, each with its time on the machine's clock. LineTap
// tells its observers; they only look and never change what passes.
#pragma once

#include <cstdint>

#include "pc/serial_backend.h"

namespace serial {

class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void line_configured(const pc::LineSettings& line, uint64_t t_ns) {
    (void)line, (void)t_ns;
  }
  virtual void line_break(bool on, uint64_t t_ns) { (void)on, (void)t_ns; }
  virtual void line_modem(bool dtr, bool rts, uint64_t t_ns) { (void)dtr, (void)rts, (void)t_ns; }
  virtual void line_sent(uint8_t byte, uint64_t t_ns) { (void)byte, (void)t_ns; }
  virtual void line_received(const pc::RxChar& c, uint64_t t_ns) { (void)c, (void)t_ns; }
};

}  // namespace serial
