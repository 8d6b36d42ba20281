// Helpers for tests of the serial link and the instrument protocol: a virtual PC with the
// UART programmed as at start-up, a deadline that turns a wait that never ends into a test
// failure, keys pressed at a given virtual time, and the ends of the message line buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"
#include "pc/machine.h"
#include "pc/tick_source.h"
#include "support/virtual_pc.h"

namespace testing_link {

// Thrown from a poll of the program once the virtual clock has passed the deadline.
struct DeadlinePassed {};

// Calls `action` once, at the first poll of the program (keyboard, tick count or timer) at
// which `condition` holds.
class When : public pc::PollHook {
 public:
  When(testing_pc::VirtualPc& pc, std::function<bool()> condition, std::function<void()> action)
      : condition_(std::move(condition)), action_(std::move(action)) {
    pc.machine().add_poll_hook(this);
  }
  // Polled where the test puts it (among a viewer's hooks).
  When(std::function<bool()> condition, std::function<void()> action)
      : condition_(std::move(condition)), action_(std::move(action)) {}
  void poll(pc::Machine&, bool) override {
    if (done_ || !condition_()) return;
    done_ = true;
    action_();
  }
  bool done() const { return done_; }

 private:
  std::function<bool()> condition_;
  std::function<void()> action_;
  bool done_ = false;
};

// The same at the first poll at or after `at_ns` on the virtual clock.
class AtTime final : public When {
 public:
  AtTime(testing_pc::VirtualPc& pc, uint64_t at_ns, std::function<void()> action)
      : When(pc, [&pc, at_ns] { return pc.clock().peek() >= at_ns; }, std::move(action)) {}
};

class Deadline final : public pc::PollHook {
 public:
  Deadline(testing_pc::VirtualPc& pc, uint64_t after_ns) : Deadline(pc.clock(), after_ns) {
    pc.machine().add_poll_hook(this);
  }
  // Polled where the test puts it (among a viewer's hooks).
  Deadline(pc::VirtualClock& clock, uint64_t after_ns)
      : clock_(clock), limit_ns_(clock.peek() + after_ns) {}
  void poll(pc::Machine&, bool) override {
    if (clock_.peek() > limit_ns_) throw DeadlinePassed{};
  }

 private:
  pc::VirtualClock& clock_;
  uint64_t limit_ns_;
};

inline uint64_t ticks_ns(uint64_t ticks) { return pc::TickSource::ticks_to_ns(ticks); }
constexpr uint64_t kMs = 1000000;

// True when the message buffer's text ends with `tail`.
inline bool ends_with(const char* buf, const std::string& tail) {
  std::string s(buf);
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// How often `part` occurs in `s`.
inline size_t count_text(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

// A virtual PC after the start-up's UART programming (19200 baud, 8N1), with blank message
// lines and a 60 s (virtual) deadline on every test; the serial records start empty.
class LinkTest : public ::testing::Test {
 protected:
  explicit LinkTest(uint32_t start_ticks = 0) : pc(1000, start_ticks), deadline(pc, 60000 * kMs) {
    ComBaseAdr = 0x3F8;
    com_set(ComBaseAdr, 6, 3, 0, 0);
    clr_msg0();
    clr_msg1();
    clr_msg2();
    clr_msg3();
    pc.serial().clear_records();
  }
  testing_pc::ScriptedSerial& serial() { return pc.serial(); }
  uint64_t now() { return pc.clock().peek(); }

  testing_pc::VirtualPc pc;
  Deadline deadline;
};

}  // namespace testing_link
