// The telling at the Retry/Abort prompt.
#include "ui/not_found_report.h"

namespace ui {

void NotFoundReport::poll(pc::Machine& m, bool waiting_for_key) {
  // The prompt is the one wait in getch before the instrument has answered; a retry's
  // break starts detecting again.
  if (said_ && activity_.found()) {
    said_ = false;
    if (found_) found_();
  }
  const bool prompt = waiting_for_key && m.waiting_in_getch() && !activity_.found();
  if (!prompt) {
    if (activity_.detecting()) at_prompt_ = told_ = false;
    return;
  }
  if (at_prompt_) return;
  at_prompt_ = true;
  report_now();
  if (prompt_) prompt_();
}

void NotFoundReport::report_now() {
  if (told_ || line_failed_ || activity_.found()) return;
  told_ = said_ = true;
  if (tell_) tell_(explanation());
}

}  // namespace ui
