// The host's commands and their replies on the system's line, kept apart from the system.
#include "line/host_channel.h"

#include <algorithm>

namespace serial {

bool HostChannel::open(std::string* why) {
  const bool ok = line_.open(why);
  if (ok) {
    lost_ = false;
    ++openings_;
  }
  return ok;
}

void HostChannel::configure(const pc::LineSettings& line) {
  settings_ = line;
  configured_ = true;
  line_.configure(line);
}

void HostChannel::transmit(uint8_t byte, uint64_t start_ns) { line_.transmit(byte, start_ns); }

bool HostChannel::receive(uint64_t now_ns, pc::RxChar* out) {
  if (!diverting_) {
    if (!line_.receive(now_ns, out)) return false;
    ++system_received_;
    return true;
  }
  take_arrived(now_ns);
  return false;
}

bool HostChannel::take_failure(std::string* why) {
  if (untold_) {
    // Found by the host while it spoke: told to the system now.
    untold_ = false;
    *why = untold_why_;
    return true;
  }
  if (!line_.take_failure(why)) return false;
  lost_ = true;
  cut_ = true;
  return true;
}

bool HostChannel::reopen(std::string* why) {
  if (!open(why)) return false;
  untold_ = false;   // back before the system heard of it: nothing for it to hear
  if (configured_) line_.configure(settings_);
  return true;
}

void HostChannel::take_arrived(uint64_t now_ns) {
  pc::RxChar c;
  while (line_.receive(now_ns, &c)) {
    if (c.parity_error || c.framing_error || c.overrun) ++errors_;
    for (LineObserver* o : observers_) o->line_received(c, now_ns);
    rx_.push_back(static_cast<char>(c.value));
    last_rx_ns_ = now_ns;
  }
}

void HostChannel::begin(uint64_t now_ns) {
  speaking_ = true;
  diverting_ = true;
  queue_.clear();
  rx_.clear();
  errors_ = 0;
  next_tx_ns_ = now_ns;
  last_rx_ns_ = now_ns;
  settle_by_ns_ = 0;
}

void HostChannel::host_break(bool on, uint64_t now_ns) {
  if (!speaking_ || lost_) return;
  line_.set_break(on, now_ns);
  for (LineObserver* o : observers_) o->line_break(on, now_ns);
}

void HostChannel::send(std::string_view command) {
  if (cut_) queue_.push_back('\r');
  cut_ = false;
  queue_.insert(queue_.end(), command.begin(), command.end());
  queue_.push_back('\r');
}

void HostChannel::pump(uint64_t now_ns) {
  if (!diverting_) return;
  take_arrived(now_ns);
  // The system does not look at the line while the host speaks: the host looks for a loss
  // itself, and the system is told of it when it looks next.
  if (!lost_ && line_.take_failure(&untold_why_)) {
    lost_ = true;
    cut_ = true;
    untold_ = true;
  }
  if (lost_) {
    queue_.clear();   // nothing goes out on a lost line; the host's deadline tells
    cut_ = true;
    return;
  }
  // One character a character time, each when its time has come, as the UART sends them.
  const uint64_t char_ns = std::max<uint64_t>(settings_.char_ns(), 1);
  while (!queue_.empty() && now_ns >= next_tx_ns_) {
    const uint64_t start = std::max(next_tx_ns_, now_ns > char_ns ? now_ns - char_ns : 0);
    line_.transmit(queue_.front(), start);
    for (LineObserver* o : observers_) o->line_sent(queue_.front(), start);
    queue_.pop_front();
    next_tx_ns_ = start + char_ns;
    last_rx_ns_ = std::max(last_rx_ns_, next_tx_ns_);
  }
}

bool HostChannel::take_line(std::string* line) {
  for (;;) {
    const size_t end = rx_.find_first_of("\r\n");
    if (end == std::string::npos) return false;
    std::string text = rx_.substr(0, end);
    rx_.erase(0, end + 1);
    if (text.empty()) continue;   // the second character of a two-character line end
    *line = std::move(text);
    return true;
  }
}

bool HostChannel::take_bytes(std::string* data) {
  if (rx_.empty()) return false;
  data->append(rx_);
  rx_.clear();
  return true;
}

bool HostChannel::take_block(std::string* data) {
  const size_t hash = rx_.find('#');
  if (hash == std::string::npos || hash + 2 > rx_.size()) return false;
  const int digits = rx_[hash + 1] - '0';
  if (digits < 1 || digits > 9) {
    rx_.erase(0, hash + 1);   // not a block header: look further on
    return false;
  }
  const size_t at = hash + 2 + static_cast<size_t>(digits);
  if (rx_.size() < at) return false;
  size_t len = 0;
  for (size_t i = hash + 2; i < at; ++i) {
    if (rx_[i] < '0' || rx_[i] > '9') {
      rx_.erase(0, hash + 1);
      return false;
    }
    len = len * 10 + static_cast<size_t>(rx_[i] - '0');
  }
  if (rx_.size() < at + len + 1) return false;   // the data and the line end
  *data = rx_.substr(at, len);
  size_t after = at + len;
  while (after < rx_.size() && (rx_[after] == '\r' || rx_[after] == '\n')) ++after;
  rx_.erase(0, after);
  return true;
}

void HostChannel::end(uint64_t now_ns, uint64_t quiet_ns, uint64_t longest_chars) {
  if (!speaking_) return;
  speaking_ = false;   // what is queued still goes out
  quiet_ns_ = quiet_ns;
  longest_chars_ = longest_chars;
  last_rx_ns_ = std::max(last_rx_ns_, now_ns);
  settle_by_ns_ = 0;
}

bool HostChannel::settled(uint64_t now_ns) {
  if (speaking_) return false;
  if (!diverting_) return true;
  pump(now_ns);
  if (!queue_.empty()) return false;
  if (settle_by_ns_ == 0)
    settle_by_ns_ =
        std::max(now_ns, next_tx_ns_) + longest_chars_ * std::max<uint64_t>(settings_.char_ns(), 1);
  if (now_ns < last_rx_ns_ + quiet_ns_ && now_ns < settle_by_ns_) return false;
  give_back();
  return true;
}

void HostChannel::give_back() {
  if (speaking_) return;
  diverting_ = false;
  rx_.clear();
}

uint64_t HostChannel::next_due_ns(uint64_t now_ns) const {
  if (!diverting_) return UINT64_MAX;
  if (!queue_.empty()) return std::max(now_ns, next_tx_ns_);
  if (!speaking_) {
    const uint64_t quiet = std::max(now_ns, last_rx_ns_ + quiet_ns_);
    return settle_by_ns_ ? std::min(quiet, std::max(now_ns, settle_by_ns_)) : quiet;
  }
  return now_ns + 1'000'000;   // replies come as they come: look each millisecond
}

}  // namespace serial
