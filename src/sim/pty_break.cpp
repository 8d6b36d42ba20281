// The quiet line of a pty taken for the viewer's break.
#include "sim/pty_break.h"

#include <algorithm>

namespace sim {

void PtyBreak::opened(uint64_t t_ns) {
  connected_ = true;
  answered_ = false;
  awake_ = false;
  repeat_ns_ = kBreakNs;
  due_ns_ = t_ns + kBreakNs;
}

void PtyBreak::line_changed(uint64_t t_ns) {
  if (!connected_) return;
  answered_ = false;
  awake_ = false;
  repeat_ns_ = kBreakNs;
  due_ns_ = std::max(due_ns_, t_ns + kBreakNs);
}

void PtyBreak::viewer_sent(uint64_t t_ns) {
  if (answered_) awake_ = true;
  repeat_ns_ = kBreakNs;
  due_ns_ = t_ns + kBreakNs;
}

void PtyBreak::instrument_sends_until(uint64_t until_ns) {
  due_ns_ = std::max(due_ns_, until_ns + kBreakNs);
}

bool PtyBreak::take_due(uint64_t t_ns) {
  if (next_due_ns() == kNone || t_ns < due_ns_) return false;
  answered_ = true;
  repeat_ns_ = std::min(repeat_ns_ * 2, kLongestRepeatNs);
  due_ns_ = t_ns + repeat_ns_;
  return true;
}

uint64_t PtyBreak::next_due_ns() const { return connected_ && !awake_ ? due_ns_ : kNone; }

}  // namespace sim
