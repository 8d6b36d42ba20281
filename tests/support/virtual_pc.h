// A virtual PC for unit tests: a clock that advances as it is read, a framebuffer whose
// pixels the tests read, scripted keys, a recording port bus, the UART at 0x3F8 with a
// scripted serial line behind it, and an end of program that throws ProgramExit instead of
// leaving the process. The machine rests in its timer waits as tdsview's does. Constructing one installs it as the current platform and resets the
// viewer's global state to its load-time values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "line/forwarding_backend.h"
#include "state/viewer_state.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "pc/serial_backend.h"
#include "pc/uart8250.h"
#include "support/scripted_serial.h"

namespace testing_pc {

struct ProgramExit {
  int code;
};

// Forwards every call to whichever back end the test chose (the scripted line unless told
// otherwise).
class SwitchedBackend final : public serial::ForwardingBackend {
 public:
  explicit SwitchedBackend(pc::SerialBackend& b) : ForwardingBackend(b) {}
  void select(pc::SerialBackend& b) { retarget(b); }
};

class VirtualPc {
 public:
  explicit VirtualPc(uint64_t clock_step_ns = 1000, uint32_t start_ticks = 0);
  ~VirtualPc();

  pc::VirtualClock& clock() { return clock_; }
  pc::Framebuffer& fb() { return fb_; }
  pc::Machine& machine() { return machine_; }
  pc::PortBus& bus() { return machine_.bus(); }
  pc::Keyboard& keys() { return machine_.keyboard(); }

  pc::Uart8250& uart() { return uart_; }
  ScriptedSerial& serial() { return serial_; }
  // Texts the UART reported for a serial device that could not be opened or was lost.
  const std::vector<std::string>& serial_failures() const { return serial_failures_; }
  // Puts another back end (the simulated instrument, say) behind the UART in place of the
  // scripted line; before the system first touches the UART.
  void use_serial_backend(pc::SerialBackend& b) { switch_.select(b); }

 private:
  pc::VirtualClock clock_;
  pc::Framebuffer fb_;
  pc::Machine machine_;
  ScriptedSerial serial_;
  SwitchedBackend switch_;
  std::vector<std::string> serial_failures_;
  pc::Uart8250 uart_;
  pc::ScopedPlatform installed_;
};

}  // namespace testing_pc
