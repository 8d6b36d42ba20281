// Where each outcome shows: stderr always (a script learns of it there), message line 0
// where the user looks at the picture, the strip and the title where they exist.
#include "host/run_report.h"

#include <cstdio>

#include "display/display.h"
#include "pc/machine.h"
#include "state/viewer_state.h"
#include "ui/activity_title.h"
#include "ui/live_session.h"
#include "ui/text_fit.h"

namespace host {
namespace {

constexpr size_t kMessageLineChars = 80;
constexpr size_t kMessageAppendChars = 64;   // the most one disp_msg0c takes

// Shows `text` on message line 0 in ErrColor, in the pieces disp_msg0c takes.
void show_on_line0(const std::string& text) {
  for (size_t at = 0; at < text.size(); at += kMessageAppendChars)
    disp_msg0c(text.substr(at, kMessageAppendChars).c_str(), ErrColor);
}

}  // namespace

std::string save_error_text(const std::string& why, size_t width) {
  static const std::string kLead = " Save error: ";
  return ui::fit_path_text(kLead + why, kLead.size(), width);
}

RunReport::RunReport(std::string port, Lines err) : port_(std::move(port)), err_(std::move(err)) {}

void RunReport::show_in(ui::ActivityTitle* title, ui::LiveSession* session) {
  title_ = title;
  session_ = session;
}

void RunReport::err(const std::string& text) {
  const std::string line = "tdsview:" + text + "\n";
  if (err_) {
    err_(line);
  } else {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
}

void RunReport::saved(const std::string& png) {
  if (title_) title_->on_saved(png);
  if (session_) session_->on_saved(png);
}

void RunReport::not_written(const std::string& why) {
  ++unwritten_;
  err(" cannot write " + why);
  show_on_line0(save_error_text(why, kMessageLineChars));
  if (session_) session_->note("Save error: " + why, true);
}

void RunReport::line_failed(const std::string& text) {
  // Long device paths lose their beginning so that the reason shows on the line.
  disp_msg0c(ui::fit_path_text(text, text.find('/'), kMessageAppendChars).c_str(), ErrColor);
  if (title_) title_->on_line_failure(text);
  if (session_) session_->on_line_failure(text);
  const uint64_t keys = machine_ ? machine_->keys_taken() : 0;
  if (line_failure_told_ && text == last_failure_ && keys == failure_keys_) return;
  line_failure_told_ = true;
  last_failure_ = text;
  failure_keys_ = keys;
  std::string said = text;
  if (said.find("Permission denied") != std::string::npos)
    said += " (is the user in the dialout group?)";
  err(said);
}

void RunReport::note(const std::string& text) {
  err(" " + text);
  if (title_) title_->on_note(text);
}

void RunReport::say(const std::string& text) {
  err(" " + text);
  if (session_) session_->note(text, false);
}

void RunReport::instrument_error(const std::string& text) {
  err(" " + text);
  show_on_line0(" " + text.substr(0, kMessageLineChars - 1));
  if (session_) session_->note(text, true);
}

void RunReport::refused(const std::string& text) {
  err(" " + text);
  if (session_) session_->note(text, true);
}

void RunReport::line_refused(const std::string& text) {
  err(" " + text);
  disp_msg0c(ui::fit_path_text(" " + text, 1, kMessageAppendChars).c_str(), ErrColor);
}

void RunReport::not_found(const std::string& brief, const std::string& full) {
  not_found_told_ = true;
  err(" " + full);
  if (title_) title_->on_not_found(brief);
  if (session_) session_->note(full, true);
}

void RunReport::acquisition_unanswered(const std::string& text) {
  err(" " + text);
  show_on_line0(" No acquisition hold: channels may be from other triggers");
}

int RunReport::end(int code) {
  if (code == 2 && !line_failure_told_ && !not_found_told_)
    err(" no answer from the instrument on " + port_);
  if (code == 0 && unwritten_ != 0) return kExitUnwritten;
  return code == 0 && failed_reads_ != 0 && failed_reads_end_ ? kExitReadFailed : code;
}

}  // namespace host
