// The silence of a wait, and its end, said in the title and the strip.
#include "ui/wait_shown.h"

#include <algorithm>

namespace ui {

void WaitShown::poll(pc::Machine& m, bool) {
  const bool program_waits = wait_.who() == InstrumentWait::Who::Program;
  if (!program_waits) {
    if (program_waited_) {
      activity_.set_silence(0);
      activity_.waits_no_more();
    }
    program_waited_ = false;
    return;
  }
  program_waited_ = true;
  const uint64_t now = m.clock().now_ns();
  const uint64_t silent = now - std::min(now, wait_.silent_since_ns());
  activity_.set_silence(silent >= kSilentNs ? unsigned(silent / 1'000'000'000) : 0);
}

uint64_t WaitShown::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  if (wait_.who() != InstrumentWait::Who::Program) return kNoDeadline;
  // The silence's start, then each of its seconds.
  const uint64_t since = wait_.silent_since_ns();
  const uint64_t silent = now_ns - std::min(now_ns, since);
  if (silent < kSilentNs) return since + kSilentNs;
  return since + (silent / 1'000'000'000 + 1) * 1'000'000'000;
}

}  // namespace ui
