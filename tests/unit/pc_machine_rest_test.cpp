// How the stand-in PC rests the processor inside the program's polls: not right after
// other work, until the next possible change in a repeated poll, a few characters at a time
// while they come in (losing none when a rest ends late), a window only the long rests,
// and, when asked to, an eighth of a fine wait's time so far.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/core.h"
#include "state/viewer_state.h"
#include "link/link.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "host/sim_backend.h"
#include "pc/tick_source.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "support/virtual_pc.h"

namespace {

// A clock that advances as it is read and counts the rests it is asked for. Its rests can
// be made to end late, as on a loaded or virtual machine: every few, by up to `late_ns`.
class CountingClock final : public pc::Clock {
 public:
  uint64_t now_ns() override { return now_ += 1000; }
  void rest(uint64_t ns) override {
    now_ += ns;
    ++rests;
    if (late_ns != 0 && rests % 3 == 0) now_ += (rests * 7919) % late_ns;
  }
  uint64_t peek() const { return now_; }
  uint64_t rests = 0;
  uint64_t late_ns = 0;

 private:
  uint64_t now_ = 0;
};

// The machine as tdsview builds it with --sim, on the counting clock.
struct SimPc {
  SimPc() : machine(clock, screen), instrument(scenario()), line(instrument),
            uart(clock, line, {}, [this] { machine.note_serial_activity(); }) {
    machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);
    machine.set_exit_handler([](int code) { throw testing_pc::ProgramExit{code}; });
    instrument.on_block([this](const sim::SentBlock& b) { sent[b.channel] = b.samples; });
    reset_viewer_state();
  }
  static sim::Scenario scenario() {
    sim::Scenario s;
    s.reply_delay_ms = 0;
    return s;
  }
  CountingClock clock;
  pc::Framebuffer screen;
  pc::Machine machine;
  sim::Instrument instrument;
  host::SimBackend line;
  pc::Uart8250 uart;
  pc::ScopedPlatform installed{machine};
  std::array<sim::Record, 4> sent{};
};

// Presses a key whenever the virtual time passes `at_ns`, and again every 10 s after: a
// transfer that lost bytes would otherwise wait for them for ever.
struct Watchdog final : pc::PollHook {
  explicit Watchdog(uint64_t at) : at_ns(at) {}
  void poll(pc::Machine& m, bool) override {
    if (m.clock().now_ns() <= at_ns) return;
    ++presses;
    at_ns += 10'000'000'000ull;
    m.keyboard().press('x');
  }
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return at_ns; }
  uint64_t at_ns;
  int presses = 0;
};

// Also when rests end late, many characters' time late (a loaded or virtual machine): the
// FIFO fills up meanwhile, and what it cannot take waits on the instrument's line.
TEST(MachineRest, AFourChannelReadRestingBetweenPollsMissesNoByte) {
  for (uint64_t late : {0ull, 25'000'000ull}) {
    SCOPED_TRACE(late);
    SimPc pc;
    Watchdog watchdog(60'000'000'000ull);
    pc.machine.add_poll_hook(&watchdog);
    ASSERT_NO_THROW(start_up());
    pc.clock.late_ns = late;
    const uint64_t t0 = pc.clock.peek(), rests0 = pc.clock.rests;
    ASSERT_TRUE(run_command('0'));
    const uint64_t took = pc.clock.peek() - t0;
    EXPECT_EQ(watchdog.presses, 0);
    for (int ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE(ch);
      for (int i = 0; i < kRecordPoints; ++i) ASSERT_EQ(Curve[ch][i], pc.sent[ch][i]) << i;
    }
    // Four blocks of 2514 bytes at 19200 baud take 5.24 s alone.
    EXPECT_GE(took, 4ull * 2514 * 520833);
    EXPECT_GT(pc.clock.rests, rests0);
  }
}

// A window that rests until its events come, for the machine's rests it is given.
struct RestingWindow final : pc::PollHook {
  void poll(pc::Machine&, bool) override {}
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return kNoDeadline; }
  bool rest_until(pc::Machine& m, uint64_t until_ns) override {
    const uint64_t now = m.clock().now_ns();
    shortest = std::min(shortest, until_ns - now);
    ++rests;
    m.clock().rest(until_ns - now);
    return true;
  }
  uint64_t shortest = UINT64_MAX;
  int rests = 0;
};

// Waiting for a window's events costs more than a short rest saves: the window is given
// only the long rests (between ticks, waiting for a key), the clock the short ones of a read.
TEST(MachineRest, AWindowIsGivenOnlyTheLongRests) {
  SimPc pc;
  RestingWindow window;
  pc.machine.add_poll_hook(&window);
  ASSERT_NO_THROW(start_up());
  const uint64_t clock_rests = pc.clock.rests;
  window.rests = 0;
  ASSERT_TRUE(run_command('0'));
  EXPECT_GE(window.shortest, 10'000'000u);
  EXPECT_GT(pc.clock.rests - clock_rests, 1000u);   // a read rests some thousand times
  EXPECT_LT(window.rests, 200);
}

TEST(MachineRest, OnlyARepeatedPollRestsUntilTheNextTick) {
  testing_pc::VirtualPc pc;
  const uint32_t tick = *Count55mS;
  outportb(0x80, 0);   // work: the next poll may be a check made once
  uint64_t t = pc.clock().peek();
  EXPECT_FALSE(kbhit());
  EXPECT_LE(pc.clock().peek() - t, 10000u);
  // The same poll again with nothing between: nothing can change before the next tick.
  EXPECT_FALSE(kbhit());
  const uint64_t woke = pc.clock().peek();
  EXPECT_EQ(*Count55mS, tick + 1);
  EXPECT_GE(woke, pc::TickSource::ticks_to_ns(tick + 1));
  EXPECT_LE(woke, pc::TickSource::ticks_to_ns(tick + 1) + 20000u);
}

TEST(MachineRest, FineWaitsRestAnEighthOfTheirTimeOnlyWhenAskedTo) {
  size_t busy_polls = 0;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "resting" : "not resting");
    testing_pc::VirtualPc pc;
    pc.machine().set_timer_rest(on);
    pc.bus().record(true);
    const uint64_t t = pc.clock().peek();
    wait1ms(2);
    const uint64_t took = pc.clock().peek() - t;
    const size_t polls = pc.bus().log().size();
    EXPECT_GE(took, 2 * 1193 * 1000000000ull / pc::kPitHz);
    if (on) {
      EXPECT_LE(took, 2000000u * 9 / 8 + 50000u);
      EXPECT_LT(polls * 3, busy_polls);   // rests in place of most polls
    } else {
      EXPECT_LE(took, 2000000u * 101 / 100);
      busy_polls = polls;
    }
  }
}

}  // namespace
