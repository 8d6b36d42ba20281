// Locking the front panel at the key wait and unlocking it at the run's end.
#include "control/front_panel_lock.h"

#include <chrono>
#include <thread>

namespace control {

bool parse_lock_answer(std::string_view a, bool* known) {
  while (!a.empty() && (a.back() == ' ' || a.back() == '\r' || a.back() == '\n')) a.remove_suffix(1);
  for (std::string_view head : {":LOCK ", ":LOC ", "LOCK ", "LOC "})
    if (a.substr(0, head.size()) == head) {
      a.remove_prefix(head.size());
      break;
    }
  *known = a == "ALL" || a == "NONE" || a == "NON";
  return a == "ALL";
}

std::string FrontPanelLock::release_at_exit(pc::Machine& m) {
  if (released_ || times_sent() == 0) return "";
  released_ = true;
  stop();
  Client& line = client();
  std::string why;
  if (line.lost() && !line.reopen(&why))
    return "the front panel stays locked: the line is lost (" + why +
           "), so UNLock ALL could not go out: send it once the line is back";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConfirmMs);
  line.begin(m.clock().now_ns());
  line.ask(Command::UnlockPanelAndAsk);
  std::string answer;
  bool came = false, locked = true, known = false;
  while (std::chrono::steady_clock::now() < deadline) {
    line.pump(m.clock().now_ns());
    if (line.take_line(&answer)) {
      came = true;
      locked = parse_lock_answer(answer, &known);
      if (known) break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const bool sent_whole = line.sent();
  line.end(m.clock().now_ns());
  if (!sent_whole) return "the front panel may stay locked: UNLock ALL could not go out whole";
  if (known && !locked) return "the front panel is unlocked";
  if (known) return "the front panel stays locked: the instrument says LOCK ALL after UNLock ALL";
  return came ? "UNLock ALL sent; the instrument's answer to LOCk? says nothing of the lock"
                  : "UNLock ALL sent; the instrument did not answer LOCk? to confirm it";
}

}  // namespace control
