// What the read benchmarks share: the line that counts what crosses it, the watchdog that
// ends a read that lost a byte, the floor of a read, processor time and medians.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/serial_backend.h"

namespace bench {

constexpr double kPacingNs = 2e6;   // two 1 ms units before each command character

// The simulated instrument's line, counting what crosses it: characters sent, characters
// received, and replies (a run of received characters after characters were sent).
class CountingLine final : public pc::SerialBackend {
 public:
  explicit CountingLine(pc::SerialBackend& inner) : inner_(inner) {}
  bool open(std::string* why) override { return inner_.open(why); }
  bool take_failure(std::string* why) override { return inner_.take_failure(why); }
  void configure(const pc::LineSettings& l) override {
    line_ = l;
    inner_.configure(l);
  }
  void set_break(bool on, uint64_t t) override { inner_.set_break(on, t); }
  void set_modem(bool dtr, bool rts) override { inner_.set_modem(dtr, rts); }
  void transmit(uint8_t b, uint64_t t) override {
    if (sent_at) sent_at->push_back(t);
    ++sent;
    answered_ = false;
    inner_.transmit(b, t);
  }
  bool receive(uint64_t t, pc::RxChar* c) override {
    if (!inner_.receive(t, c)) return false;
    ++received;
    if (!answered_) ++replies;
    answered_ = true;
    return true;
  }
  bool arrivals(uint64_t now, uint64_t* next, uint64_t* last) override {
    return inner_.arrivals(now, next, last);
  }
  bool can_wait() const override { return inner_.can_wait(); }
  bool holds_input() const override { return inner_.holds_input(); }
  void wait(uint64_t now, uint64_t until) override { inner_.wait(now, until); }
  uint64_t char_ns() const { return line_.char_ns(); }
  void reset_counts() {
    sent = received = replies = 0;
    answered_ = true;
  }

  uint64_t sent = 0, received = 0, replies = 0;
  std::vector<uint64_t>* sent_at = nullptr;   // when each character went out, if wanted

 private:
  pc::SerialBackend& inner_;
  pc::LineSettings line_;
  bool answered_ = true;
};

// A read that lost a byte waits for it for ever: a key press ends it after a generous time,
// and its record then differs from the one sent.
class Watchdog final : public pc::PollHook {
 public:
  void arm(uint64_t deadline_ns) { deadline_ns_ = deadline_ns; }
  void poll(pc::Machine& m, bool) override {
    if (m.clock().now_ns() < deadline_ns_) return;
    deadline_ns_ = kNoDeadline;
    m.keyboard().press('x');
  }
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return deadline_ns_; }

 private:
  uint64_t deadline_ns_ = kNoDeadline;
};

inline double cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The serial line's floor of a read: the pacing before every command character, the wire
// time of every byte received and of the last character of each answered command.
inline double line_floor_ns(const CountingLine& line) {
  return kPacingNs * double(line.sent) +
         double(line.char_ns()) * double(line.received + line.replies);
}

}  // namespace bench
