// The program's fine waits, followed reading by reading.
#include "pc/fine_waits.h"

#include <algorithm>

namespace pc {

void FineWaits::reading(uint64_t counts, bool run_begins) {
  if (limit_ == 0) return;
  if (run_begins || !in_run_) {
    run_ended();
    in_run_ = true;
    unit_began_ = counts;
    last_ended_unit_ = false;
    readings_after_first_ = false;
    return;
  }
  readings_after_first_ = true;
  // As the program compares: the down-counter's difference, modulo 65536.
  last_ended_unit_ = static_cast<uint16_t>(counts - unit_began_) > limit_;
  if (last_ended_unit_) unit_began_ = counts;
}

void FineWaits::run_ended() {
  if (!in_run_ || !readings_after_first_ || last_ended_unit_) return;
  ++misses_;
  limit_ = 0;
  in_run_ = false;
}

bool FineWaits::unit_end(uint64_t* counts) const {
  if (limit_ == 0 || !in_run_) return false;
  *counts = unit_began_ + limit_ + 1;
  return true;
}

// The guard follows the rests' lateness at about its 90th percentile: a rest that woke past
// it (its unit ended late) moves it nine steps up, one that woke within it a step down.
// Only the part of the guard that a rest does not use up by waking late is polled through;
// a machine whose rests wake later still (a loaded one) gets no longer guard than the most,
// since its polls are held up as often.
void FineWaits::rested(uint64_t target_ns, uint64_t woke_ns) {
  const uint64_t late = woke_ns > target_ns ? woke_ns - target_ns : 0;
  if (late > guard_ns_)
    guard_ns_ = std::min(kMostGuardNs, guard_ns_ + 9 * kGuardStepNs);
  else
    guard_ns_ = std::max(kLeastGuardNs, guard_ns_ - kGuardStepNs);
}

}  // namespace pc
