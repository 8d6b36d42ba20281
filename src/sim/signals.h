// The instrument's acquisitions: 2500 signed 8-bit samples a channel, made from the channel's
// signal and settings, placed in time by the trigger. Deterministic in (scenario, acquisition),
// so a test can make again exactly the record that was sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/instrument_facts.h"
#include "sim/scenario.h"

namespace sim {

constexpr size_t kRecordLength = base::kRecordLength;
using Record = std::array<int8_t, kRecordLength>;

class SignalGenerator {
 public:
  explicit SignalGenerator(const Scenario& s);

  // Channel 0 to 3 in acquisition n: level = volts / (V/div) * 25 + position * 25, rounded
  // and clipped to -128..127 like the ADC; the record spans 10 divisions of the time base.
  Record record(size_t ch, uint64_t acquisition) const;
  // Peak detect: 1250 (minimum, maximum) pairs, pair k at entries 2k and 2k + 1, each the
  // extremes of what the fast sampler saw over the two sample intervals from point 2k on.
  Record peak_record(size_t ch, uint64_t acquisition) const;
  // Average of acquisitions first to last (inclusive), quantised once at the end.
  Record average_record(size_t ch, uint64_t first, uint64_t last) const;
  // What the instrument shows in `mode` with acquisitions first..last behind it (sample and
  // peak detect show the last alone).
  Record shown_record(size_t ch, AcquireMode mode, uint64_t first, uint64_t last) const;

  // Time (s) of the trigger point in acquisition n: a rising crossing of the trigger level on
  // the trigger channel, moved by the trigger's jitter, or a random time when the trigger
  // finds none (EXT, LINE, a level the signal never reaches), as a scope in auto mode would
  // show it.
  double trigger_time(uint64_t acquisition) const;
  bool triggered() const { return crossing_found_; }
  // Index of the trigger point within the record: 1250 - position / sample interval.
  double trigger_index() const;
  // The channel's voltage at time t after coupling and inversion, without noise.
  double clean_volts(size_t ch, double t) const;

 private:
  // Noise of the channel's samples (V rms) and the ADC's level of a voltage.
  double sigma(size_t ch) const;
  int8_t level(size_t ch, double volts) const;
  const std::vector<int8_t>* saved(size_t ch) const;
  // The generator of acquisition n: this one, or after the step the one of the new signals.
  const SignalGenerator& at(uint64_t acquisition) const;

  Scenario s_;
  std::shared_ptr<const SignalGenerator> stepped_;
  bool crossing_found_ = false;
  double crossing_ = 0.0;
};

}  // namespace sim
