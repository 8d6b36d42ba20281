// Virtual PC for unit tests.
#include "support/virtual_pc.h"

namespace testing_pc {

VirtualPc::VirtualPc(uint64_t clock_step_ns, uint32_t start_ticks)
    : clock_(clock_step_ns), machine_(clock_, fb_, start_ticks), installed_(machine_) {
  reset_viewer_state();
  machine_.set_exit_handler([](int code) { throw ProgramExit{code}; });
}

VirtualPc::~VirtualPc() = default;

}  // namespace testing_pc
