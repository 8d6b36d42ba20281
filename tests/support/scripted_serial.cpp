// Scripted serial back end for unit tests.
#include "support/scripted_serial.h"

#include <algorithm>

namespace testing_pc {

uint64_t ScriptedSerial::char_ns(uint32_t baud, unsigned bits) {
  return baud == 0 ? 0 : (static_cast<uint64_t>(bits) * 1000000000ull + baud - 1) / baud;
}

void ScriptedSerial::add_char(const pc::RxChar& c, uint64_t at_ns) {
  // Keep the script in arrival order; equal times keep the order they were added in.
  auto pos = std::upper_bound(script_.begin(), script_.end(), at_ns,
                              [](uint64_t t, const Item& i) { return t < i.at_ns; });
  script_.insert(pos, Item{c, at_ns});
}

uint64_t ScriptedSerial::add_at(const std::string& bytes, uint64_t start_ns, uint64_t gap_ns) {
  uint64_t t = start_ns;
  for (size_t k = 0; k < bytes.size(); ++k) {
    t = start_ns + k * gap_ns;
    pc::RxChar c;
    c.value = static_cast<uint8_t>(bytes[k]);
    add_char(c, t);
  }
  return t;
}

uint64_t ScriptedSerial::add(const std::string& bytes, uint64_t delay_ns, uint64_t gap_ns) {
  return add_at(bytes, clock_.now_ns() + delay_ns, gap_ns);
}

uint64_t ScriptedSerial::reply(const std::string& bytes, uint64_t delay_ns, uint32_t baud) {
  const uint64_t ch = char_ns(baud);
  return add_at(bytes, last_sent_end_ns_ + delay_ns + ch, ch);
}

void ScriptedSerial::fail_now(std::string why) { pending_failure_ = std::move(why); }

std::string ScriptedSerial::sent_text() const {
  std::string s;
  for (const Sent& e : sent_) s.push_back(static_cast<char>(e.byte));
  return s;
}

void ScriptedSerial::clear_records() {
  sent_.clear();
  lines_.clear();
  configs_.clear();
  breaks_.clear();
  modem_.clear();
  partial_line_.clear();
}

bool ScriptedSerial::open(std::string* why) {
  ++open_calls_;
  if (!open_failure_.empty()) {
    if (why) *why = open_failure_;
    return false;
  }
  open_ = true;
  return true;
}

void ScriptedSerial::configure(const pc::LineSettings& line) {
  line_ = line;
  configs_.push_back(line);
}

void ScriptedSerial::set_break(bool on, uint64_t t_ns) {
  break_on_ = on;
  breaks_.push_back({on, t_ns});
}

void ScriptedSerial::set_modem(bool dtr, bool rts) {
  modem_.push_back({dtr, rts, clock_.now_ns()});
}

void ScriptedSerial::transmit(uint8_t byte, uint64_t start_ns) {
  const uint64_t t = start_ns;
  sent_.push_back({byte, t, line_});
  last_sent_end_ns_ = t + line_.char_ns();
  partial_line_.push_back(static_cast<char>(byte));
  if (line_end_.find(static_cast<char>(byte)) == std::string::npos) return;
  std::string line;
  line.swap(partial_line_);
  lines_.push_back(line);
  if (responder_ && !silent_) responder_(*this, line);
}

bool ScriptedSerial::receive(uint64_t now_ns, pc::RxChar* out) {
  if (!open_ || silent_ || script_.empty()) return false;
  if (script_.front().at_ns > now_ns) return false;
  *out = script_.front().c;
  script_.pop_front();
  return true;
}

bool ScriptedSerial::take_failure(std::string* why) {
  if (pending_failure_.empty()) return false;
  if (why) *why = pending_failure_;
  pending_failure_.clear();
  open_ = false;
  return true;
}

}  // namespace testing_pc
