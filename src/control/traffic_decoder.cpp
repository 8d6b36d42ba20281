// The program's traffic taken apart: detections, commands, replies and blocks.
#include "control/traffic_decoder.h"

#include <cstring>

namespace control {

void TrafficDecoder::line_break(bool on, uint64_t) {
  if (!on) return;
  detecting_ = true;
  std::memset(recent_, 0, sizeof recent_);
  command_.clear();
  reply_.clear();
  block_ = 0;
  for (Listener* l : listeners_) l->break_started();
}

void TrafficDecoder::line_sent(uint8_t byte, uint64_t) {
  if (byte == '\r' || byte == '\n') {
    if (!command_.empty()) command_ended();
    command_.clear();
    return;
  }
  if (command_.size() < kMaxLine) command_ += char(byte);
}

void TrafficDecoder::command_ended() {
  last_command_ = command_;
  asked_ = command_;
  reply_.clear();
  block_ = 0;
  const std::string& line = command_;
  if (const unsigned source = source_channel(line)) {
    source_ = source;
  } else if (is_curve_query(line) && source_ != 0) {
    block_ = source_;
    block_bytes_ = 0;
  }
  for (Listener* l : listeners_) l->command_sent(line);
  if (block_ != 0)
    for (Listener* l : listeners_) l->block_started(block_);
}

void TrafficDecoder::line_received(const pc::RxChar& c, uint64_t) {
  if (block_ != 0) {
    const size_t index = block_bytes_++;
    for (Listener* l : listeners_) l->block_byte(block_, index, c.value);
    return;
  }
  if (detecting_) {
    recent_[0] = recent_[1];
    recent_[1] = recent_[2];
    recent_[2] = char(c.value);
    if (std::memcmp(recent_, kDeviceClear, 3) == 0) {
      detecting_ = false;
      for (Listener* l : listeners_) l->instrument_answered();
    }
  }
  if (c.value == '\r') {
    const std::string command = asked_, reply = reply_;
    asked_.clear();   // one reply to each query
    reply_.clear();
    for (Listener* l : listeners_) l->reply_received(command, reply);
  } else if (reply_.size() < kMaxLine) {
    reply_ += char(c.value);
  }
}

}  // namespace control
