// Changing the far end of the line.
#include "line/switchable_line.h"

namespace serial {

void SwitchableLine::replace(std::unique_ptr<pc::SerialBackend> next, const std::string& name) {
  changed_ = opened_;
  change_text_ = " Now on " + name;
  current_ = std::move(next);
  opened_ = false;
}

bool SwitchableLine::open(std::string* why) {
  changed_ = false;
  opened_ = current_->open(why);
  return opened_;
}

// Until the UART has taken the change as a loss, the new line gives nothing.
bool SwitchableLine::receive(uint64_t now_ns, pc::RxChar* out) {
  if (changed_ || !opened_) return false;
  return current_->receive(now_ns, out);
}

bool SwitchableLine::take_failure(std::string* why) {
  if (changed_) {
    changed_ = false;
    if (why) *why = change_text_;
    return true;
  }
  return opened_ && current_->take_failure(why);
}

}  // namespace serial
