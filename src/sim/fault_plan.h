// The faults of a scenario applied to the instrument's answers: which answers are faulty
// (scope and every Nth), and what becomes of their bytes on the way to the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scenario.h"

namespace sim {

enum class AnswerKind { Wakeup, Reply, Curve, Hardcopy };

// One byte as the instrument puts it on the line.
struct OutByte {
  uint8_t value = 0;
  uint64_t pause_ns = 0;  // idle time on the line before this byte
  bool spoil = false;     // sent with a bad parity bit (a bad stop bit without parity)
};

class FaultPlan {
 public:
  FaultPlan(const Faults& f, uint64_t seed) : f_(f), seed_(seed) {}

  // Counts one answer of this kind; true when its faults apply.
  bool take(AnswerKind kind);
  // The bytes of an answer: its text or block, then its terminator.
  std::vector<OutByte> shape(std::string body, std::string_view terminator, bool faulty);
  // Text-level faults for an answer that is faulty.
  std::string_view missing_keyword(bool faulty) const {
    return faulty ? std::string_view(f_.missing_keyword) : std::string_view();
  }
  NumberFault numbers(bool faulty) const { return faulty ? f_.numbers : NumberFault::None; }

 private:
  Faults f_;
  uint64_t seed_;
  uint64_t in_scope_ = 0;  // answers in scope so far
  uint64_t answers_ = 0;   // all answers so far (garbage stream)
};

}  // namespace sim
