// Stopping a logger's wait for a reply that is overdue.
#include "host/reply_limit.h"

#include <cstdio>

namespace host {

namespace {
constexpr uint8_t kStopKey = ' ';
}

bool ReplyLimit::in_reply_wait(const pc::Machine& m, bool waiting_for_key) const {
  return !waiting_for_key && m.polling_keyboard() && activity_.found() && !activity_.detecting();
}

// "no reply to SEL? in 2.1 s (the line's speed explains 0.1 s)", "CH2's block came to 38%
// in 3.3 s (...)": what was awaited, how long, and what the line's speed explains.
std::string ReplyLimit::what_waited(uint64_t now_ns) const {
  const double waited = double(wait_.awaited_ns(now_ns)) / 1e9;
  const double explained = double(wait_.explained_ns()) / 1e9;
  char text[160];
  if (const unsigned ch = activity_.reading_channel())
    std::snprintf(text, sizeof text,
                  "CH%u's block came to %u%% in %.1f s (the line's speed explains %.1f s)",
                  ch, activity_.percent(), waited, explained);
  else
    std::snprintf(text, sizeof text,
                  "no reply to %s in %.1f s (the line's speed explains %.1f s)",
                  activity_.last_command().c_str(), waited, explained);
  return text;
}

void ReplyLimit::poll(pc::Machine& m, bool waiting_for_key) {
  if (!in_reply_wait(m, waiting_for_key) || m.keyboard().waiting()) return;
  const uint64_t now = m.clock().now_ns();
  // One stop for each reply: the program's own reading away of the rest looks at the
  // keyboard too.
  if (!wait_.overdue(now) || wait_.asked_ns() == stopped_) return;
  stopped_ = wait_.asked_ns();
  last_.fail_read(what_waited(now));
  m.keyboard().press(kStopKey);
}

uint64_t ReplyLimit::poll_again_ns(pc::Machine& m, uint64_t) {
  (void)m;
  return wait_.waiting() ? wait_.limit_ns() : kNoDeadline;
}

}  // namespace host
