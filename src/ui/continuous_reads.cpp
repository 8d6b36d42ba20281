// Pressing W at the command loop's key waits.
#include "ui/continuous_reads.h"

#include <algorithm>

#include "state/viewer_state.h"

namespace ui {

void ContinuousReads::set_on(bool on) {
  if (on == on_) return;
  on_ = on;
  if (on) count_ = 0;
  changed();
}

void ContinuousReads::on_read() {
  if (!pressed_) return;   // a read of the person's own
  pressed_ = false;
  ++count_;
  changed();
}

bool ContinuousReads::may_press(pc::Machine& m) const {
  return !ended_ && !m.keyboard().waiting() && m.keys_taken() >= taken_target_ &&
         (!ready_ || ready_()) && !(holding_ && holding_());
}

void ContinuousReads::poll(pc::Machine& m, bool waiting_for_key) {
  if (stopping() && !ended_) {
    const uint64_t now = m.clock().now_ns();
    if (stop_seen_ns_ == 0) stop_seen_ns_ = now;
    if (waiting_for_key && ready_ && !ready_()) m.end_program(0);   // the Retry/Abort prompt
    if (!waiting_for_key && (now - m.last_serial_activity_ns() >= kStopQuietNs ||
                             now - stop_seen_ns_ >= kStopLongestNs))
      m.end_program(0);
  }
  if (!waiting_for_key || !may_press(m)) return;
  const bool done = limit_ != 0 && count_ >= limit_;
  if (stopping() || (on_ && done)) {
    ended_ = true;
    m.keyboard().press(0x1B);
    return;
  }
  if (!on_) return;
  for (const auto& hold : holds_)
    if (hold(m)) return;
  const uint64_t now = m.clock().now_ns();
  if (interval_ns_ && pressed_once_ && now - last_press_ns_ < interval_ns_) return;
  // W reads the channels the viewer shows; with none shown yet (a first read) the
  // instrument's own selection is taken, as key 0 does.
  bool any_shown = false;
  for (int ch = 0; ch < 4; ++ch) any_shown = any_shown || DispWave[ch] == 1;
  m.keyboard().press(any_shown ? 'W' : '0');
  pressed_ = true;
  pressed_once_ = true;
  last_press_ns_ = now;
  taken_target_ = m.keys_taken() + 1;
}

// The command loop's second look at an empty keyboard is a key wait, and the first look
// after a read never rests, so the press comes without a rest of its own; only a stop
// request, which comes from outside, has to be looked for while the machine rests.
// With an interval the next press is due at its time, which the machine must not rest past.
uint64_t ContinuousReads::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  if (ended_) return kNoDeadline;
  uint64_t due = stop_ ? now_ns + kStopCheckNs : kNoDeadline;
  if (on_ && interval_ns_ && pressed_once_ && !pressed_)
    due = std::min(due, std::max(now_ns, last_press_ns_ + interval_ns_));
  return due;
}

}  // namespace ui
