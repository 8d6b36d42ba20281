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
  block_ = Block::None;
  quoted_ = false;
}

bool CommandInput::block_byte(uint8_t c) {
  auto keep = [&] {
    if (buf_.size() < kCapacity + kBlockCapacity + 16) buf_.push_back(static_cast<char>(c));
    else overflow_ = true;
  };
  switch (block_) {
    case Block::None: break;
    case Block::Digits:
      if (c < '1' || c > '9') {
        block_ = Block::None;   // a "#" that begins no block: the character is the line's
        return false;
      }
      keep();
      block_digits_ = c - '0';
      block_left_ = 0;
      block_ = Block::Length;
      return true;
    case Block::Length:
      if (c < '0' || c > '9') {
        block_ = Block::None;
        return false;
      }
      keep();
      block_left_ = block_left_ * 10 + (c - '0');
      if (block_left_ > kBlockCapacity) {
        overflow_ = true;   // no block it can hold: the line is thrown away at its end
        block_ = Block::None;
        return true;
      }
      if (--block_digits_ == 0) block_ = block_left_ ? Block::Bytes : Block::None;
      return true;
    case Block::Bytes:
      keep();
      if (--block_left_ == 0) block_ = Block::None;
      return true;
  }
  return false;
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
  if (block_ != Block::None && block_byte(c)) return false;
  if (c != kCr && c != kLf) {
    if (c == '"') quoted_ = !quoted_;
    if (c == '#' && !quoted_) block_ = Block::Digits;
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
