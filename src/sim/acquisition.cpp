// Run, stop and single sequence of the simulated acquisitions, counted in time.
#include "sim/acquisition.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr uint64_t kDeadTimeNs = 10000000;  // between the end of a record and the next trigger
}  // namespace

uint64_t AcquisitionSystem::period_ns(double seconds_per_div) {
  return static_cast<uint64_t>(std::llround(seconds_per_div * 10.0 * 1e9)) + kDeadTimeNs;
}

uint64_t AcquisitionSystem::period_ns(double seconds_per_div, bool normal_trigger,
                                      double trigger_wait_ms) {
  uint64_t wait = trigger_wait_ms < 0 ? kNoAcquisition
                                      : static_cast<uint64_t>(std::llround(trigger_wait_ms * 1e6));
  if (!normal_trigger) wait = std::min(wait, kAutoTimeoutNs);
  if (wait == kNoAcquisition) return kNoAcquisition;
  return period_ns(seconds_per_div) + wait;
}

AcquisitionSystem::AcquisitionSystem(const Scenario& s)
    : time_per_div_(s.time_per_div),
      trigger_wait_ms_(s.acquire.trigger_wait_ms),
      normal_trigger_(s.acquire.normal_trigger),
      period_ns_(period_ns(s.time_per_div, s.acquire.normal_trigger, s.acquire.trigger_wait_ms)),
      scan_mode_(s.time_per_div >= 0.1 * (1 - 1e-6)),
      running_(s.acquire.running),
      stop_after_sequence_(s.acquire.stop_after_sequence),
      mode_(s.acquire.mode),
      numavg_(s.acquire.numavg) {}

uint64_t AcquisitionSystem::sequence_length() const {
  return mode_ == AcquireMode::Average ? numavg_ : 1;
}

void AcquisitionSystem::settle(uint64_t t_ns) {
  if (!clock_started_) {
    clock_started_ = true;
    run_start_ns_ = t_ns;
    sweep_start_ns_ = t_ns;
    stopped_ns_ = t_ns;
  }
  if (!running_) return;
  stopped_ns_ = t_ns;   // the cursor moves on while it runs
  uint64_t n = count_base_;
  if (period_ns_ != kNoAcquisition && t_ns > run_start_ns_) n += (t_ns - run_start_ns_) / period_ns_;
  if (stop_after_sequence_ && n >= sequence_length()) {
    n = sequence_length();
    running_ = false;
  }
  run_count_ = n;
  if (n == 0) return;
  shown_.last = run_first_ + n - 1;
  shown_.first = mode_ == AcquireMode::Average && n > numavg_ ? shown_.last + 1 - numavg_
                 : mode_ == AcquireMode::Average                ? run_first_
                                                                : shown_.last;
}

void AcquisitionSystem::start_run(uint64_t t_ns) {
  run_first_ += run_count_;
  run_count_ = 0;
  count_base_ = 0;
  run_start_ns_ = t_ns;
  sweep_start_ns_ = t_ns;
  swept_before_ = false;
}

void AcquisitionSystem::set_period(uint64_t t_ns) {
  settle(t_ns);
  const uint64_t p = period_ns(time_per_div_, normal_trigger_, trigger_wait_ms_);
  if (p == period_ns_) return;
  // The acquisition under way starts again with the new trigger; those complete stay.
  count_base_ = run_count_;
  run_start_ns_ = t_ns;
  period_ns_ = p;
}

void AcquisitionSystem::force(uint64_t t_ns) {
  settle(t_ns);
  if (!running_) return;
  count_base_ = run_count_ + 1;
  run_start_ns_ = t_ns;
  settle(t_ns);
}

void AcquisitionSystem::set_time_base(double seconds_per_div, uint64_t t_ns) {
  time_per_div_ = seconds_per_div;
  scan_mode_ = seconds_per_div >= 0.1 * (1 - 1e-6);
  set_period(t_ns);
}

void AcquisitionSystem::set_normal_trigger(bool normal, uint64_t t_ns) {
  normal_trigger_ = normal;
  set_period(t_ns);
}

void AcquisitionSystem::set_running(bool run, uint64_t t_ns) {
  settle(t_ns);
  if (run) start_run(t_ns);
  running_ = run;
}

void AcquisitionSystem::set_stop_after_sequence(bool sequence, uint64_t t_ns) {
  settle(t_ns);
  if (sequence == stop_after_sequence_) return;
  stop_after_sequence_ = sequence;
  if (running_ && sequence) start_run(t_ns);
}

void AcquisitionSystem::set_mode(AcquireMode mode, uint64_t t_ns) {
  settle(t_ns);
  if (mode == mode_) return;
  mode_ = mode;
  if (running_) start_run(t_ns);   // a change that alters the waveform starts the count again
}

void AcquisitionSystem::set_numavg(unsigned n, uint64_t t_ns) {
  settle(t_ns);
  if (n == numavg_) return;
  numavg_ = n;
  if (running_) start_run(t_ns);
}

bool AcquisitionSystem::running(uint64_t t_ns) {
  settle(t_ns);
  return running_;
}

uint64_t AcquisitionSystem::numacq(uint64_t t_ns) {
  settle(t_ns);
  return scan() ? 0 : run_count_;
}

bool AcquisitionSystem::scan() const { return scan_mode_ && !normal_trigger_; }

std::vector<AcquisitionSystem::Points> AcquisitionSystem::scan_invalid(uint64_t t_ns) {
  settle(t_ns);
  if (!scan()) return {};
  constexpr size_t kLength = base::kRecordLength;
  constexpr size_t kDivision = static_cast<size_t>(base::kPointsPerDivision);
  const double sweep_ns = 10 * time_per_div_ * 1e9;
  const double swept = double(stopped_ns_ - sweep_start_ns_) / sweep_ns * kLength;
  if (!swept_before_ && swept < kLength) {
    // The first sweep of the run: nothing written yet from the cursor on.
    const size_t at = static_cast<size_t>(swept);
    return {Points{at, kLength - at}};
  }
  const size_t at = static_cast<size_t>(std::fmod(swept, double(kLength)));
  if (at + kDivision <= kLength) return {Points{at, kDivision}};
  return {Points{0, at + kDivision - kLength}, Points{at, kLength - at}};
}

AcquisitionSystem::Shown AcquisitionSystem::shown(uint64_t t_ns) {
  settle(t_ns);
  return shown_;
}

uint64_t AcquisitionSystem::sequence_done_ns(uint64_t t_ns) {
  settle(t_ns);
  if (!running_ || !stop_after_sequence_) return 0;
  if (period_ns_ == kNoAcquisition) return kNoAcquisition;
  return run_start_ns_ + (sequence_length() - count_base_) * period_ns_;
}

}  // namespace sim
