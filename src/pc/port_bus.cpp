// Port dispatch to the attached device models.
#include "pc/port_bus.h"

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

void PortBus::out(uint16_t port, uint8_t value) {
  if (recording_) log_.push_back({true, port, value});
  if (Range* r = find(port)) r->device->write(static_cast<uint16_t>(port - r->base), value);
}

}  // namespace pc
