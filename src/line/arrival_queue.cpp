// Arrival times of characters read in bursts.
#include "line/arrival_queue.h"

#include <algorithm>

namespace serial {

void ArrivalQueue::add(const std::vector<pc::RxChar>& got, uint64_t now_ns, uint64_t char_ns) {
  last_read_ns_ = now_ns;
  for (size_t i = 0; i < got.size(); ++i) {
    const uint64_t before = (got.size() - 1 - i) * char_ns;   // how long before now it came in
    const uint64_t due =
        std::max(now_ns > before ? now_ns - before : 0, last_due_ns_ + char_ns);
    q_.push_back({got[i], due});
    last_due_ns_ = due;
  }
}

bool ArrivalQueue::take(uint64_t now_ns, pc::RxChar* out) {
  if (q_.empty() || q_.front().due_ns > now_ns) return false;
  *out = q_.front().c;
  q_.pop_front();
  return true;
}

uint64_t ArrivalQueue::rest_ns(uint64_t now_ns, uint64_t until_ns, uint64_t char_ns,
                               bool* watch) const {
  if (until_ns <= now_ns) {
    *watch = false;
    return 0;
  }
  uint64_t ns = until_ns - now_ns;
  *watch = !coming_in(now_ns, char_ns);
  if (!*watch) ns = std::min(ns, kGatherChars * char_ns);
  return ns;
}

void ArrivalQueue::clear() {
  q_.clear();
  last_due_ns_ = 0;
  last_read_ns_ = 0;
}

}  // namespace serial
