// Real clock: CLOCK_MONOTONIC, resting with nanosleep.
#include "pc/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace pc {

RealClock::RealClock() {
  // Short rests are only worth having when the kernel does not stretch them.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

uint64_t RealClock::now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void RealClock::rest(uint64_t max_ns) {
  if (max_ns == 0) return;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(max_ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(max_ns % 1000000000ull);
  nanosleep(&ts, nullptr);
}

void RealClock::rest_until(uint64_t deadline_ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline_ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(deadline_ns % 1000000000ull);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace pc
