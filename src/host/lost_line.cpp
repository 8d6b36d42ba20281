// Trying again with growing pauses while the line is lost, and the loss kept on line 0.
#include "host/lost_line.h"

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "state/viewer_state.h"

namespace host {

void LostLine::missed(pc::Machine& m, const std::string& what) {
  ++misses_;
  uint64_t pause = kFirstPauseNs;
  for (unsigned i = 1; i < misses_ && pause < kLongestPauseNs; ++i) pause *= 2;
  next_try_ns_ = m.clock().now_ns() + std::min(pause, kLongestPauseNs);
  if (!waiting_said_ && retrying_ && retrying_()) {
    say_(what + ": waiting for it, trying again after pauses growing to 30 s");
    waiting_said_ = true;
  }
}

void LostLine::after_read(pc::Machine& m) {
  if (last_.lost()) {
    if (!waiting_said_) back_ = "the line is back";
    missed(m, "the line is lost");
    return;
  }
  if (!last_.failed().empty()) {
    if (!waiting_said_) back_ = "the instrument answers again";
    missed(m, last_.failed() + ": the read is stopped and not saved");
    return;
  }
  if (waiting_said_) say_(back_);
  misses_ = 0;
  waiting_said_ = false;
  next_try_ns_ = 0;
}

bool LostLine::holding(pc::Machine& m) const { return m.clock().now_ns() < next_try_ns_; }

void LostLine::poll(pc::Machine& m, bool waiting_for_key) {
  if (!waiting_for_key) return;
  if (m.waiting_in_getch()) {
    // The Retry/Abort prompt: a logger tries again by itself, after its pause.
    if (!retrying_ || !retrying_()) return;
    if (!at_prompt_) {
      at_prompt_ = true;
      missed(m, "the instrument is not found");
      return;
    }
    if (!holding(m) && !m.keyboard().waiting()) {
      m.keyboard().press('R');
      at_prompt_ = false;
    }
    return;
  }
  // The command loop's redraw clears line 0: the loss stands there again until a read works.
  if (RxLost) {
    const std::string text = failure_ ? failure_() : std::string();
    if (!text.empty() && std::strstr(Msg0s, text.c_str()) == nullptr)
      disp_msg0c(text.c_str(), ErrColor);
  }
}

uint64_t LostLine::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  return next_try_ns_ > now_ns ? next_try_ns_ : kNoDeadline;
}

}  // namespace host
