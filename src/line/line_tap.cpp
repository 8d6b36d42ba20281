#include "line/line_tap.h"

#include <algorithm>

namespace serial {

void LineTap::configure(const pc::LineSettings& line) {
  for (LineObserver* o : observers_) o->line_configured(line, last_ns_);
  ForwardingBackend::configure(line);
}

void LineTap::set_break(bool on, uint64_t t_ns) {
  last_ns_ = std::max(last_ns_, t_ns);
  for (LineObserver* o : observers_) o->line_break(on, t_ns);
  ForwardingBackend::set_break(on, t_ns);
}

void LineTap::set_modem(bool dtr, bool rts) {
  for (LineObserver* o : observers_) o->line_modem(dtr, rts, last_ns_);
  ForwardingBackend::set_modem(dtr, rts);
}

void LineTap::transmit(uint8_t byte, uint64_t start_ns) {
  last_ns_ = std::max(last_ns_, start_ns);
  for (LineObserver* o : observers_) o->line_sent(byte, start_ns);
  ForwardingBackend::transmit(byte, start_ns);
}

bool LineTap::receive(uint64_t now_ns, pc::RxChar* out) {
  if (!ForwardingBackend::receive(now_ns, out)) return false;
  last_ns_ = std::max(last_ns_, now_ns);
  for (LineObserver* o : observers_) o->line_received(*out, now_ns);
  return true;
}

}  // namespace serial
