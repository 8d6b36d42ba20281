// The replies are taken apart by the system's own keyword rule (find_value), so that a
// setting counts as given exactly when the system took it from the reply.
#include "host/reply_watch.h"

#include <cstdio>

#include "scope/scope.h"

namespace host {
namespace {

constexpr size_t kMaxLine = 200;   // replies the viewer reads are shorter; longer ones are cut
constexpr const char* kBlockCount = "#42500";
constexpr uint8_t kTerminator = '\r';

// The value of `keyword` in `reply`: the text after it and its separator, up to ";" or the
// line end; none when the reply lacks the keyword.
std::optional<std::string> value_in(const std::string& reply, const char* keyword) {
  const char* v = find_value(reply.c_str(), keyword);
  if (v == nullptr) return std::nullopt;
  std::string text(v);
  const size_t end = text.find_first_of(";\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

void keep(std::optional<std::string>& field, std::optional<std::string> given) {
  if (given) field = std::move(given);
}

// A header as text a window title can show: other bytes as "?".
std::string printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return out;
}

}  // namespace

std::string ReplyWatch::block_damage(unsigned ch) const {
  const Block& b = blocks_[ch & 3];
  if (!b.seen || b.bytes < kBlockBytes) return {};
  const std::string count(kBlockCount);
  if (b.header.size() < count.size() ||
      b.header.compare(b.header.size() - count.size(), count.size(), count) != 0)
    return "header \"" + printable(b.header) + "\" does not end in " + count;
  if (b.last != kTerminator) {
    char text[64];
    std::snprintf(text, sizeof text, "last byte 0x%02X is not the terminator", b.last);
    return text;
  }
  return {};
}

void ReplyWatch::line_break(bool on, uint64_t) {
  if (!on) return;
  command_.clear();
  reply_.clear();
  receiving_block_ = -1;
}

void ReplyWatch::line_sent(uint8_t byte, uint64_t) {
  if (byte == '\r' || byte == '\n') {
    if (!command_.empty()) command_sent(command_);
    command_.clear();
    return;
  }
  if (command_.size() < kMaxLine) command_ += char(byte);
}

void ReplyWatch::command_sent(const std::string& line) {
  asked_ = line;
  reply_.clear();
  receiving_block_ = -1;
  static const std::string kSource = "DAT:SOU CH";
  if (line.size() == kSource.size() + 1 && line.compare(0, kSource.size(), kSource) == 0 &&
      line.back() >= '1' && line.back() <= '4') {
    source_ = unsigned(line.back() - '0');
  } else if (line == "CURV?" && source_ != 0) {
    receiving_block_ = int(source_ - 1);
    blocks_[source_ - 1] = Block{};
    blocks_[source_ - 1].seen = true;
  }
}

void ReplyWatch::line_received(const pc::RxChar& c, uint64_t) {
  if (receiving_block_ >= 0) {
    Block& b = blocks_[size_t(receiving_block_)];
    if (b.header.size() < kHeaderBytes) b.header += char(c.value);
    if (++b.bytes == kBlockBytes) b.last = c.value;
    return;
  }
  if (c.value == '\r') {
    reply_received(reply_);
    reply_.clear();
  } else if (reply_.size() < kMaxLine) {
    reply_ += char(c.value);
  }
}

void ReplyWatch::reply_received(const std::string& reply) {
  if (asked_.size() == 4 && asked_.compare(0, 2, "CH") == 0 && asked_[3] == '?' &&
      asked_[2] >= '1' && asked_[2] <= '4') {
    ChannelReplies& ch = channels_[size_t(asked_[2] - '1')];
    keep(ch.probe, value_in(reply, "PROBE"));
    keep(ch.scale, value_in(reply, "SCALE"));
    keep(ch.position, value_in(reply, "POSITION"));
    keep(ch.coupling, value_in(reply, "COUPLING"));
    keep(ch.bandwidth, value_in(reply, "BANDWIDTH"));
    keep(ch.invert, value_in(reply, "INVERT"));
  } else if (asked_ == "HOR:MAI?") {
    keep(time_base_.scale, value_in(reply, "SCALE"));
    keep(time_base_.position, value_in(reply, "POSITION"));
  } else if (asked_ == "TRIG:MAI:EDGE:SOU?") {
    keep(time_base_.trigger_source, value_in(reply, "SOURCE"));
  } else if (asked_ == "TRIG:MAI:LEV?") {
    keep(time_base_.trigger_level, value_in(reply, "LEVEL"));
  }
  asked_.clear();   // one reply to each query
}

}  // namespace host
