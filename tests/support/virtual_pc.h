// A virtual PC for unit tests: a clock that advances as it is read, a framebuffer whose
// pixels the tests read, scripted keys, a recording port bus, and an end of program that
// throws ProgramExit instead of leaving the process. Constructing one installs it as the
// current platform and resets the viewer's global state to its load-time values.
#pragma once

#include <memory>

#include "core/viewer_state.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"

namespace testing_pc {

struct ProgramExit {
  int code;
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

 private:
  pc::VirtualClock clock_;
  pc::Framebuffer fb_;
  pc::Machine machine_;
  pc::ScopedPlatform installed_;
};

}  // namespace testing_pc
