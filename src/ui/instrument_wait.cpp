// Waits for the instrument, judged from the program's polls and the line.
#include "ui/instrument_wait.h"

#include <algorithm>

namespace ui {

InstrumentWait::InstrumentWait(serial::TrafficDecoder& traffic, pc::Clock& clock,
                               std::function<uint64_t()> char_ns)
    : traffic_(traffic), clock_(clock), char_ns_(std::move(char_ns)) {
  traffic.add_listener(this);
}

void InstrumentWait::command_sent(const std::string& line) {
  awaiting_ = !line.empty() && line.back() == '?';
  if (!awaiting_) return;
  asked_ns_ = clock_.now_ns();
  const uint64_t chars = traffic_.block_channel() != 0 ? serial::TrafficDecoder::kBlockBytes
                                                       : kLongestLine;
  explained_ns_ = chars * (char_ns_ ? char_ns_() : 0);
}

void InstrumentWait::reply_received(const std::string&, const std::string&) {
  if (traffic_.block_channel() == 0) awaiting_ = false;
}

void InstrumentWait::block_byte(unsigned, size_t index, uint8_t) {
  if (index + 1 >= serial::TrafficDecoder::kBlockBytes) awaiting_ = false;
}

uint64_t InstrumentWait::limit_ns() const {
  return awaiting_ ? asked_ns_ + explained_ns_ + kSlackNs : kNoDeadline;
}

uint64_t InstrumentWait::quiet_since(const pc::Machine& m) const {
  return std::max(wait_start_ns_, m.last_serial_activity_ns());
}

void InstrumentWait::poll(pc::Machine& m, bool waiting_for_key) {
  if (waiting_for_key) {
    if (waiting_ && key_wait_) key_wait_();
    waiting_ = false;
  } else if (m.polling_keyboard() && !waiting_) {
    waiting_ = true;
    wait_start_ns_ = m.clock().now_ns();
  }
  unsigned seconds = 0;
  if (waiting_) {
    const uint64_t quiet = m.clock().now_ns() - quiet_since(m);
    if (quiet >= kSilentNs) seconds = unsigned(quiet / 1'000'000'000);
  }
  if (seconds == silent_seconds_) return;
  silent_seconds_ = seconds;
  if (silence_) silence_(seconds);
}

uint64_t InstrumentWait::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  if (!waiting_ || !silence_) return kNoDeadline;
  // The silence's start, then each of its seconds.
  const uint64_t since = quiet_since(m);
  const uint64_t quiet = now_ns - since;
  if (quiet < kSilentNs) return since + kSilentNs;
  return since + (quiet / 1'000'000'000 + 1) * 1'000'000'000;
}

}  // namespace ui
