// Time sources of the stand-in PC. Everything that needs time (tick count, interval timer,
// UART, simulated instrument) reads one Clock, so a test can run on a virtual clock that
// advances as it is read while a real run follows the monotonic clock.
#pragma once

#include <cstdint>

namespace pc {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in nanoseconds.
  virtual uint64_t now_ns() = 0;
  // Called by a polling loop that found nothing new: the processor may rest for up to
  // max_ns. A virtual clock moves on by that much instead.
  virtual void rest(uint64_t max_ns) = 0;
  // Rests until `deadline_ns` on this clock at most (at once when it has passed).
  virtual void rest_until(uint64_t deadline_ns) {
    const uint64_t now = now_ns();
    if (deadline_ns > now) rest(deadline_ns - now);
  }
};

// CLOCK_MONOTONIC, resting with nanosleep (rest_until: to an absolute time, so that the
// time the call itself takes does not add to the rest).
class RealClock final : public Clock {
 public:
  RealClock();
  uint64_t now_ns() override;
  void rest(uint64_t max_ns) override;
  void rest_until(uint64_t deadline_ns) override;
};

// Advances by `step_ns` on every read, so that busy waits end at once in wall time.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t step_ns = 1000, uint64_t start_ns = 0)
      : now_(start_ns), step_(step_ns) {}
  uint64_t now_ns() override { return now_ += step_; }
  void rest(uint64_t max_ns) override { now_ += max_ns; }
  void rest_until(uint64_t deadline_ns) override { now_ = deadline_ns > now_ ? deadline_ns : now_; }
  void advance(uint64_t ns) { now_ += ns; }
  uint64_t peek() const { return now_; }
  void set_step(uint64_t step_ns) { step_ = step_ns; }

 private:
  uint64_t now_;
  uint64_t step_;
};

}  // namespace pc
