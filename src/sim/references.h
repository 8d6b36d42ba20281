// The instrument's reference memories REFA to REFD and the waveform sources beyond its
// channels. A memory holds a waveform with the scaling it came with (a channel's record
// stored at power-on, or one sent to it: DATa:DESTination, the WFMPre fields, CURVe with its
// block) and keeps it until another is stored there; an empty one has no preamble and no
// curve.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sim/math_trace.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace sim {

// The data sources by index: 0 to 3 the channels, then the math trace, then REFA to REFD.
constexpr size_t kMathSource = 4;
constexpr size_t kFirstReference = 5;
constexpr size_t kSources = 9;
// "CH1" to "CH4", "MATH", "REFA" to "REFD" (upper case) as a source index; -1 for another.
int source_word(std::string_view word);
// "CH1" ... "REFD".
std::string source_name(size_t source);

class ReferenceMemories {
 public:
  // The memories as the scenario fills them (a channel's first acquisition, or empty).
  ReferenceMemories(const Scenario& s, const SignalGenerator& signals);

  // Memory 0 (REFA) to 3 (REFD); nothing when it is empty.
  const std::optional<StoredWaveform>& memory(size_t i) const { return memory_[i & 3]; }

  // Where CURVe <block> stores: 0 (REFA) to 3.
  size_t destination() const { return destination_; }
  void set_destination(size_t i) { destination_ = i & 3; }
  // The preamble the next waveform sent is stored with, as the WFMPre set commands left it.
  WaveformPreamble& incoming() { return incoming_; }
  // Stores `levels` with the incoming preamble in the destination; false, and nothing
  // stored, when their number is not the preamble's NR_PT.
  bool store(std::vector<int8_t> levels);

 private:
  std::array<std::optional<StoredWaveform>, 4> memory_;
  size_t destination_ = 0;
  WaveformPreamble incoming_;
};

}  // namespace sim
