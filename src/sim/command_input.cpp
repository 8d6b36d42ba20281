// Line assembly of the instrument's command input.
#include "sim/command_input.h"

#include "sim/scenario.h"

namespace sim {

namespace {
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
}  // namespace

void CommandInput::clear() {
  buf_.clear();
  overflow_ = false;
  pending_ = Pending::None;
}

bool CommandInput::end_line(std::string* line) {
  bool good = !overflow_ && !buf_.empty();
  if (good) *line = buf_;
  clear();
  return good;
}

bool CommandInput::feed(uint8_t c, std::string* line) {
  if (pending_ != Pending::None) {
    uint8_t second = pending_ == Pending::AfterCr ? kLf : kCr;
    if (c == second) return end_line(line);
    clear();  // half a line end that the instrument does not take alone
  }
  if (c != kCr && c != kLf) {
    if (buf_.size() < kCapacity) buf_.push_back(static_cast<char>(c));
    else overflow_ = true;
    return false;
  }
  if (buf_.empty() && !overflow_) return false;  // the rest of a line end, or an empty line
  Terminator single = c == kCr ? Terminator::CR : Terminator::LF;
  Terminator pair = c == kCr ? Terminator::CRLF : Terminator::LFCR;
  if (accepted_ & line_end_bit(single)) return end_line(line);
  if (accepted_ & line_end_bit(pair)) {
    pending_ = c == kCr ? Pending::AfterCr : Pending::AfterLf;
    return false;
  }
  clear();
  return false;
}

}  // namespace sim
