// The replies are taken apart by the system's own keyword rule (find_value), so that a
// setting counts as given exactly when the system took it from the reply.
#include "host/reply_watch.h"

#include <cstdio>

#include "scope/scope.h"

namespace host {
namespace {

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

bool ReplyWatch::header_framed(unsigned ch) const {
  const std::string& h = blocks_[ch & 3].header;
  const std::string count(control::kBlockCount);
  return h.size() >= count.size() && h.compare(h.size() - count.size(), count.size(), count) == 0;
}

std::string ReplyWatch::block_damage(unsigned ch) const {
  const Block& b = blocks_[ch & 3];
  if (!b.seen || b.header.size() < kHeaderBytes) return {};
  const std::string count(control::kBlockCount);
  if (!header_framed(ch))
    return "header \"" + printable(b.header) + "\" does not end in " + count;
  if (b.bytes >= kBlockBytes && b.last != kTerminator) {
    char text[64];
    std::snprintf(text, sizeof text, "last byte 0x%02X is not the terminator", b.last);
    return text;
  }
  return {};
}

void ReplyWatch::block_started(unsigned channel) {
  blocks_[(channel - 1) & 3] = Block{};
  blocks_[(channel - 1) & 3].seen = true;
}

void ReplyWatch::block_byte(unsigned channel, size_t index, uint8_t byte) {
  Block& b = blocks_[(channel - 1) & 3];
  if (b.header.size() < kHeaderBytes) b.header += char(byte);
  b.bytes = index + 1;
  if (b.bytes == kBlockBytes) b.last = byte;
}

void ReplyWatch::reply_received(const std::string& asked, const std::string& reply) {
  unsigned channel = 0;
  const control::SettingsQuery query = control::settings_query(asked, &channel);
  if (query == control::SettingsQuery::Channel) {
    ChannelReplies& ch = channels_[channel & 3];
    keep(ch.probe, value_in(reply, "PROBE"));
    keep(ch.scale, value_in(reply, "SCALE"));
    keep(ch.position, value_in(reply, "POSITION"));
    keep(ch.coupling, value_in(reply, "COUPLING"));
    keep(ch.bandwidth, value_in(reply, "BANDWIDTH"));
    keep(ch.invert, value_in(reply, "INVERT"));
  } else if (query == control::SettingsQuery::TimeBase) {
    keep(time_base_.scale, value_in(reply, "SCALE"));
    keep(time_base_.position, value_in(reply, "POSITION"));
  } else if (query == control::SettingsQuery::TriggerSource) {
    keep(time_base_.trigger_source, value_in(reply, "SOURCE"));
  } else if (query == control::SettingsQuery::TriggerLevel) {
    keep(time_base_.trigger_level, value_in(reply, "LEVEL"));
  }
}

}  // namespace host
