// The report at the Retry/Abort prompt.
#include "ui/not_found_report.h"

#include <cstdio>

namespace ui {

void NotFoundReport::poll(pc::Machine& m, bool waiting_for_key) {
  // The prompt is the one wait in getch before the instrument has answered; a retry's
  // break starts detecting again.
  const bool prompt = waiting_for_key && m.waiting_in_getch() && !activity_.found();
  if (!prompt) {
    if (activity_.detecting()) at_prompt_ = told_ = false;
    return;
  }
  if (at_prompt_) return;
  at_prompt_ = true;
  report();
  if (prompt_) prompt_();
}

void NotFoundReport::report() {
  if (line_failed_) return;
  const Explanation e = explain_not_found(port_, kind_, witness_.seen());
  activity_.on_not_found(e.brief);
  if (strip_) strip_->set_note(e.full, true);
  tell_once();
}

void NotFoundReport::tell_once() {
  if (told_ || line_failed_) return;
  told_ = true;
  std::fprintf(stderr, "tdsview: %s\n",
               explain_not_found(port_, kind_, witness_.seen()).full.c_str());
}

}  // namespace ui
