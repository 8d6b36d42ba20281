// The end of a headless run whose key script has run out.
#include "host/run_end.h"

#include <algorithm>
#include <cstdio>

#include "state/viewer_state.h"

namespace host {

namespace {
constexpr uint8_t kEsc = 0x1B;
}

// The line has been quiet since then (or the run began then).
uint64_t ScriptRunOut::quiet_since(pc::Machine& m) const {
  return std::max(start_ns_, wait_ ? wait_->quiet_since(m) : m.last_serial_activity_ns());
}

void ScriptRunOut::poll(pc::Machine& m, bool waiting_for_key) {
  if (!started_) {
    started_ = true;
    start_ns_ = m.clock().now_ns();
    key_wait_ns_ = start_ns_;
  }
  if (waiting_for_key) key_wait_ns_ = m.clock().now_ns();
  if (escaped_ || m.keyboard().waiting() || !m.polling_keyboard()) return;
  if (waiting_for_key) {
    if (!script_.finished()) return;   // the script's next token acts now
    if (m.waiting_in_getch())
      end(m, "the key script ran out at the Retry/Abort prompt: the instrument was not found");
    // The command loop: ESC ends the program as the user's would.
    m.keyboard().press(kEsc);
    escaped_ = true;
    return;
  }
  // A look at the keyboard between looks at the line: a receiver waits for the instrument.
  // The script gives its next key only once the program waits for one, so no key comes.
  const uint64_t now = m.clock().now_ns();
  const uint64_t quiet = now - quiet_since(m);
  const bool talking = now - key_wait_ns_ >= talk_limit_ns();
  if (quiet < quiet_ns_ && !talking) return;
  std::string what = activity_.awaited();
  if (what.empty()) what = activity_.doing();
  if (what.empty() && !activity_.last_command().empty())
    what = "the reply to " + activity_.last_command();
  char text[96];
  if (quiet >= quiet_ns_)
    std::snprintf(text, sizeof text, ", which has sent nothing for %llu s",
                  static_cast<unsigned long long>(quiet_ns_ / 1'000'000'000));
  else
    std::snprintf(text, sizeof text, ", which has kept sending for %llu s without ending it",
                  static_cast<unsigned long long>((now - key_wait_ns_) / 1'000'000'000));
  end(m, std::string(script_.finished() ? "the key script ran out"
                                        : "the key script cannot go on") +
             " while waiting for the instrument" + (what.empty() ? "" : " (" + what + ")") +
             text);
}

uint64_t ScriptRunOut::talk_limit_ns() const {
  const uint64_t char_ns = char_ns_ ? char_ns_() : 0;
  return char_ns_ ? quiet_ns_ + 5 * uint64_t(kBlockBytes) * char_ns : UINT64_MAX;
}

uint64_t ScriptRunOut::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  if (escaped_ || !started_) return kNoDeadline;
  // Once passed, the next look at the keyboard acts; the program makes it in its own time.
  const uint64_t due = quiet_since(m) + quiet_ns_;
  const uint64_t limit = talk_limit_ns();
  const uint64_t talk_due = limit == UINT64_MAX ? kNoDeadline : key_wait_ns_ + limit;
  const uint64_t next = std::min(due > now_ns ? due : kNoDeadline,
                                 talk_due > now_ns ? talk_due : kNoDeadline);
  return next;
}

void ScriptRunOut::end(pc::Machine& m, const std::string& where) {
  std::fprintf(stderr, "tdsview: %s\n", where.c_str());
  std::fflush(stderr);
  m.end_program(kExitScriptRanOut);
}

}  // namespace host
