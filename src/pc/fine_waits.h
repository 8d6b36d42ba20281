// Follows the program's fine waits on the interval timer, so that the machine can rest in
// them without changing what the program reads or how long a wait lasts.
//
// A fine wait counts units: each ends at the first reading more than `limit` counts after
// the reading that ended the unit before, the wait's first reading beginning the first. A
// rest that goes past a unit's end makes the reading that ends it late, and every later
// unit of the wait with it, since each begins where the program saw the last one end. So
// the rests go only to just before the end of the unit in progress, which these readings
// tell exactly; the end itself is left to the program's polls. How early a rest must stop
// is learnt from how late the rests wake.
//
// A run of readings that stops anywhere but right after a unit's end shows a wait that
// counts some other unit: the rests stop then for good (every later wait is polled through,
// exact again), and the miss is counted.
#pragma once

#include <cstdint>

namespace pc {

class FineWaits {
 public:
  // `limit` as the program counts it; 0: the machine never rests in fine waits.
  explicit FineWaits(uint16_t limit = 0) : limit_(limit) {}

  // A latch of the timer: the first of a run of timer accesses (something else was done
  // since the last one), or a later one of the same run.
  void reading(uint64_t counts, bool run_begins);

  // The counts at which the unit in progress ends; false when no rest may be taken (no
  // run, rests off or given up).
  bool unit_end(uint64_t* counts) const;

  // How long before a unit's end a rest stops, and what a rest that was to end at `target`
  // showed when it woke at `woke`.
  uint64_t guard_ns() const { return guard_ns_; }
  void rested(uint64_t target_ns, uint64_t woke_ns);

  uint64_t misses() const { return misses_; }

 private:
  void run_ended();

  uint16_t limit_;
  bool in_run_ = false;
  uint64_t unit_began_ = 0;     // counts at the reading that began the unit in progress
  bool last_ended_unit_ = false;
  bool readings_after_first_ = false;
  uint64_t misses_ = 0;
  uint64_t guard_ns_ = kLeastGuardNs;

  static constexpr uint64_t kLeastGuardNs = 10000;
  static constexpr uint64_t kMostGuardNs = 60000;
  static constexpr uint64_t kGuardStepNs = 1000;
};

}  // namespace pc
