// Virtual PC for unit tests.
#include "support/virtual_pc.h"

#include "link/link.h"

namespace testing_pc {

VirtualPc::VirtualPc(uint64_t clock_step_ns, uint32_t start_ticks)
    : clock_(clock_step_ns),
      machine_(clock_, fb_, start_ticks),
      serial_(clock_),
      switch_(serial_),
      uart_(
          clock_, switch_,
          [this](const std::string& text) { serial_failures_.push_back(text); },
          [this] { machine_.note_serial_activity(); }),
      installed_(machine_) {
  machine_.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart_);
  reset_viewer_state();
  machine_.set_exit_handler([](int code) { throw ProgramExit{code}; });
  machine_.rest_in_fine_waits(kTimerCounts1ms);
}

VirtualPc::~VirtualPc() = default;

}  // namespace testing_pc
