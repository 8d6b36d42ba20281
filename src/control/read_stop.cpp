// Stopping a whole read at a key, and reading away what the cut replies still bring.
#include "control/read_stop.h"

namespace control {

ReadStop::ReadStop(Engine& engine, TrafficDecoder& traffic, std::function<bool()> ready)
    : client_(engine, "read stop", Precedence::Stop), ready_(std::move(ready)) {
  traffic.add_listener(this);
}

void ReadStop::command_sent(const std::string& line) {
  owed_ = !line.empty() && line.back() == '?';
  if (owed_) ++queries_;
}

void ReadStop::reply_received(const std::string& command, const std::string& reply) {
  (void)reply;
  if (!command.empty()) owed_ = false;
}

void ReadStop::block_byte(unsigned channel, size_t index, uint8_t byte) {
  (void)channel, (void)byte;
  if (index + 1 >= TrafficDecoder::kBlockBytes) owed_ = false;
}

void ReadStop::poll(pc::Machine& m, bool waiting_for_key) {
  if (ready_ && !ready_()) {
    stopping_ = false;
    return;
  }
  pc::Keyboard& keys = m.keyboard();
  // ESC in a read, or behind a key the host holds back, ends the run.
  if ((!waiting_for_key || keys.held()) && keys.has(kEscape)) m.end_program(0);
  if (waiting_for_key) {
    at_key_wait(m, m.clock().now_ns());
    return;
  }
  // The stop key while the program waits for a reply stops the read: that wait takes the
  // key, the host presses it again for each query after it.
  // From then on the line is the host's: nothing the instrument sends reaches the receive
  // buffer until the read has ended and the line is quiet, so no rest of a cut reply (nor a
  // late one) can pass for a reply that the read's further waits, or the next read, ask for.
  if (!stopping_ && owed_ && keys.ready() && keys.front_key() == kStopKey) {
    stopping_ = true;
    cut_ = true;
    pressed_for_ = queries_;
    stopped_at_ = queries_;
    if (client_.may_begin()) {
      client_.begin(m.clock().now_ns());
      taken_ = true;
    }
    changed();
  }
  if (stopping_ && owed_ && pressed_for_ != queries_ && !keys.waiting()) {
    keys.press(kStopKey);
    pressed_for_ = queries_;
  }
}

void ReadStop::at_key_wait(pc::Machine& m, uint64_t now) {
  pc::Keyboard& keys = m.keyboard();
  if (stopping_) {
    stopping_ = false;
    changed();
  }
  if (cut_ && !reading_away_ && (taken_ || client_.may_begin())) {
    cut_ = false;
    owed_ = false;
    // Nothing is sent: the line is only taken until it is quiet.
    if (!taken_) client_.begin(now);
    taken_ = false;
    // Every query whose wait was cut may still bring its answer, a block at most each.
    const uint64_t cut_queries = queries_ - stopped_at_ + 1;
    client_.end(now, serial::HostChannel::kQuietNs,
                 (cut_queries + 1) * TrafficDecoder::kBlockBytes);
    reading_away_ = true;
    changed();
  }
  if (!reading_away_) return;
  // Nothing goes to the program meanwhile (ESC still ends the run, above).
  client_.hold_waiting_key(keys);
  if (!client_.given_back(now, keys)) return;
  reading_away_ = false;
  changed();
}

uint64_t ReadStop::poll_again_ns(pc::Machine& m, uint64_t now_ns) {
  (void)m;
  return reading_away_ ? client_.next_due_ns(now_ns) : kNoDeadline;
}

}  // namespace control
