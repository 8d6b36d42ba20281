// Port dispatch to the attached device models.
#include "pc/port_bus.h"

#include <algorithm>

namespace pc {

void PortBus::attach(uint16_t base, uint16_t count, PortDevice& device) {
  ranges_.push_back({base, count, &device});
}

PortBus::Range* PortBus::find(uint16_t port) {
  for (Range& r : ranges_)
    if (port >= r.base && port - r.base < r.count) return &r;
  return nullptr;
}

uint8_t PortBus::in(uint16_t port) {
  Range* r = find(port);
  uint8_t v = r ? r->device->read(static_cast<uint16_t>(port - r->base)) : 0xFF;
  if (recording_) log_.push_back({false, port, v});
  return v;
}

uint64_t PortBus::look_again_ns(uint64_t now_ns) {
  uint64_t t = PortDevice::kUnchanging;
  for (Range& r : ranges_) t = std::min(t, r.device->look_again_ns(now_ns));
  return t;
}

uint64_t PortBus::next_input_ns(uint64_t now_ns) {
  uint64_t t = PortDevice::kUnchanging;
  for (Range& r : ranges_) t = std::min(t, r.device->next_input_ns(now_ns));
  return t;
}

bool PortBus::input_unforeseen(uint64_t now_ns) {
  for (Range& r : ranges_)
    if (r.device->input_unforeseen(now_ns)) return true;
  return false;
}

void PortBus::wait_for_input(uint64_t now_ns, uint64_t until_ns) {
  for (Range& r : ranges_)
    if (r.device->input_unforeseen(now_ns)) {
      r.device->wait_for_input(now_ns, until_ns);
      return;
    }
}

void PortBus::out(uint16_t port, uint8_t value) {
  if (recording_) log_.push_back({true, port, value});
  if (Range* r = find(port)) r->device->write(static_cast<uint16_t>(port - r->base), value);
}

}  // namespace pc
