// Stopping a logger's wait for a reply that is overdue.
#include "host/reply_limit.h"

#include <cstdio>

#include "control/commands.h"

namespace host {

namespace {
constexpr uint8_t kStopKey = ' ';
}

bool ReplyLimit::program_waits() const {
  return wait_.who() == ui::InstrumentWait::Who::Program && activity_.found() &&
         !activity_.detecting();
}

uint64_t ReplyLimit::explained_ns() const {
  const uint64_t chars =
      control::is_curve_query(wait_.program_command()) ? control::kBlockBytes : kLongestLine;
  return chars * (char_ns_ ? char_ns_() : 0);
}

// "no reply to SEL? in 2.1 s (the line's speed explains 0.1 s)", "CH2's block came to 38%
// in 3.3 s (...)": what was awaited, how long, and what the line's speed explains.
std::string ReplyLimit::what_waited(uint64_t now_ns) const {
  const double waited = double(now_ns - wait_.since_ns()) / 1e9;
  const double explained = double(explained_ns()) / 1e9;
  char text[160];
  if (const unsigned ch = activity_.reading_channel())
    std::snprintf(text, sizeof text,
                  "CH%u's block came to %u%% in %.1f s (the line's speed explains %.1f s)", ch,
                  activity_.percent(), waited, explained);
  else
    std::snprintf(text, sizeof text, "no reply to %s in %.1f s (the line's speed explains %.1f s)",
                  wait_.program_command().c_str(), waited, explained);
  return text;
}

void ReplyLimit::poll(pc::Machine& m, bool waiting_for_key) {
  if (waiting_for_key || !m.polling_keyboard() || m.keyboard().waiting() || !program_waits())
    return;
  // One stop for each wait: the program's own reading away of the rest looks at the
  // keyboard too.
  const uint64_t since = wait_.since_ns();
  if (since == stopped_) return;
  const uint64_t now = m.clock().now_ns();
  if (now < since + explained_ns() + kSlackNs) return;
  stopped_ = since;
  last_.fail_read(what_waited(now));
  m.keyboard().press(kStopKey);
}

uint64_t ReplyLimit::poll_again_ns(pc::Machine&, uint64_t) {
  if (!program_waits() || wait_.since_ns() == stopped_) return kNoDeadline;
  return wait_.since_ns() + explained_ns() + kSlackNs;
}

}  // namespace host
