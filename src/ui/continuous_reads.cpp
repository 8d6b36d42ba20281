// Pressing W at the command loop's key waits.
#include "ui/continuous_reads.h"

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
         (!ready_ || ready_());
}

void ContinuousReads::poll(pc::Machine& m, bool waiting_for_key) {
  if (!waiting_for_key || !may_press(m)) return;
  const bool done = limit_ != 0 && count_ >= limit_;
  if (stopping() || (on_ && done)) {
    ended_ = true;
    m.keyboard().press(0x1B);
    return;
  }
  if (!on_) return;
  // W reads the channels the viewer shows; with none shown yet (a first read) the
  // instrument's own selection is taken, as key 0 does.
  bool any_shown = false;
  for (int ch = 0; ch < 4; ++ch) any_shown = any_shown || DispWave[ch] == 1;
  m.keyboard().press(any_shown ? 'W' : '0');
  pressed_ = true;
  taken_target_ = m.keys_taken() + 1;
}

// The command loop's second look at an empty keyboard is a key wait, and the first look
// after a read never rests, so the press comes without a rest of its own; only a stop
// request, which comes from outside, has to be looked for while the machine rests.
uint64_t ContinuousReads::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  if (ended_ || !stop_) return kNoDeadline;
  return now_ns + kStopCheckNs;
}

}  // namespace ui
