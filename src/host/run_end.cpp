// The end of a headless run whose key script has run out.
#include "host/run_end.h"

#include <algorithm>
#include <cstdio>

#include "state/viewer_state.h"

namespace host {

namespace {
constexpr uint8_t kEsc = 0x1B;
}

void ScriptRunOut::poll(pc::Machine& m, bool waiting_for_key) {
  if (escaped_ || !m.polling_keyboard() || m.keyboard().ready()) return;   // a key comes
  if (waiting_for_key && !m.keyboard().waiting()) {
    if (!script_.finished()) return;   // the script's next token acts now
    if (busy_ && busy_()) return;      // the host's own action ends first
    if (m.waiting_in_getch())
      end(m, "the key script ran out at the Retry/Abort prompt: the instrument was not found");
    // The command loop: ESC ends the program as the user's would.
    m.keyboard().press(kEsc);
    escaped_ = true;
    return;
  }
  // The program's receiver looks at the keyboard between looks at the line, or the host
  // holds the key while its own transaction is under way.
  judge_wait(m);
}

void ScriptRunOut::judge_wait(pc::Machine& m) {
  const ui::InstrumentWait::Who who = wait_.who();
  if (who == ui::InstrumentWait::Who::Nobody) return;
  const uint64_t now = m.clock().now_ns();
  const uint64_t silent = now - std::min(now, wait_.silent_since_ns());
  const uint64_t sending_since = wait_.sending_since_ns();
  const uint64_t sending = sending_since == kNoDeadline ? 0 : now - std::min(now, sending_since);
  if (silent < quiet_ns_ && sending < talk_limit_ns()) return;
  std::string what;
  if (who == ui::InstrumentWait::Who::Host) {
    if (!wait_.host_command().empty()) what = "the reply to " + wait_.host_command();
  } else {
    what = activity_.awaited();
    if (what.empty()) what = activity_.doing();
    if (what.empty() && !activity_.last_command().empty())
      what = "the reply to " + activity_.last_command();
  }
  char text[96];
  if (silent >= quiet_ns_)
    std::snprintf(text, sizeof text, ", which has sent nothing for %llu s",
                  static_cast<unsigned long long>(quiet_ns_ / 1'000'000'000));
  else
    std::snprintf(text, sizeof text, ", which has kept sending for %llu s without ending it",
                  static_cast<unsigned long long>(sending / 1'000'000'000));
  end(m, std::string(script_.finished() ? "the key script ran out"
                                        : "the key script cannot go on") +
             " while waiting for the instrument" + (what.empty() ? "" : " (" + what + ")") +
             text);
}

uint64_t ScriptRunOut::talk_limit_ns() const {
  return char_ns_ ? quiet_ns_ + 5 * uint64_t(kBlockBytes) * char_ns_() : UINT64_MAX;
}

uint64_t ScriptRunOut::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  if (escaped_ || wait_.who() == ui::InstrumentWait::Who::Nobody) return kNoDeadline;
  // Once passed, the next look at the keyboard acts; the program makes it in its own time.
  const uint64_t due = wait_.silent_since_ns() + quiet_ns_;
  const uint64_t limit = talk_limit_ns();
  const uint64_t sending = wait_.sending_since_ns();
  const uint64_t talk_due =
      limit == UINT64_MAX || sending == kNoDeadline ? kNoDeadline : sending + limit;
  return std::min(due > now_ns ? due : kNoDeadline, talk_due > now_ns ? talk_due : kNoDeadline);
}

void ScriptRunOut::end(pc::Machine& m, const std::string& where) {
  std::fprintf(stderr, "tdsview: %s\n", where.c_str());
  std::fflush(stderr);
  m.end_program(kExitScriptRanOut);
}

}  // namespace host
