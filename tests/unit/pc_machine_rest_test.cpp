// How the stand-in PC rests the processor inside the program's polls: not right after
// other work, until the next possible change in a repeated poll, a few characters at a time
// while they come in (losing none when a rest ends late), a window only the long rests,
// and, when asked to, fine waits to just before each of their units ends.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/core.h"
#include "state/viewer_state.h"
#include "link/link.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "sim/sim_backend.h"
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
  sim::SimBackend line;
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

// A hook that does not say when it wants to be polled again acts on the program's own
// calls: it does not wake the processor, and a key wait rests until the next tick, about 18
// times a second, not some thousand times.
TEST(MachineRest, AHookThatStatesNoDeadlineLetsTheKeyWaitRest) {
  SimPc pc;
  struct Silent final : pc::PollHook {
    void poll(pc::Machine&, bool) override { ++polls; }
    uint64_t polls = 0;
  } silent;
  pc.machine.add_poll_hook(&silent);
  const uint64_t t0 = pc.clock.peek(), rests0 = pc.clock.rests;
  while (pc.clock.peek() - t0 < 2'000'000'000ull) ASSERT_FALSE(pc.machine.key_waiting());
  EXPECT_LE(pc.clock.rests - rests0, 60u);
  EXPECT_GE(silent.polls, pc.clock.rests - rests0);   // still polled at every look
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

// A clock that advances as it is read; each rest wakes `late_ns` after its end, as on a
// machine whose timer wake-ups come late.
class LateClock final : public pc::Clock {
 public:
  uint64_t now_ns() override { return now_ += 1000; }
  void rest(uint64_t ns) override { now_ += ns + late_ns; }
  uint64_t peek() const { return now_; }
  uint64_t late_ns = 0;

 private:
  uint64_t now_ = 0;
};

// The bare machine on a clock of the test's, resting in 1 ms fine waits as tdsview's does.
struct BarePc {
  explicit BarePc(pc::Clock& clock) : machine(clock, screen) {
    machine.rest_in_fine_waits(kTimerCounts1ms);
    reset_viewer_state();
  }
  pc::Framebuffer screen;
  pc::Machine machine;
  pc::ScopedPlatform installed{machine};
};

// How long `wait` takes on `clock`, and how many port accesses it made (the polls).
template <class C, class F>
std::pair<uint64_t, size_t> timed(C& clock, pc::PortBus& bus, F wait) {
  outportb(0x80, 0);   // other work: the wait is a run of its own
  bus.record(true);
  bus.clear_log();
  const uint64_t t = clock.peek();
  wait();
  const uint64_t took = clock.peek() - t;
  bus.record(false);
  return {took, bus.log().size()};
}

// Resting only to just before each unit's end, a fine wait lasts as long as when it is
// polled through (within a poll), for a small share of the polls.
TEST(MachineRest, FineWaitsRestWithinTheirUnitsAndLastAsLongAsPolledThrough) {
  for (uint16_t n : {1, 2, 40}) {
    SCOPED_TRACE(testing::Message() << n << " units");
    std::pair<uint64_t, size_t> polled{}, rested{};
    for (bool rest : {false, true}) {
      testing_pc::VirtualPc pc;
      pc.machine().rest_in_fine_waits(rest ? kTimerCounts1ms : 0);
      (rest ? rested : polled) = timed(pc.clock(), pc.bus(), [n] { wait1ms(n); });
      EXPECT_EQ(pc.machine().fine_wait_misses(), 0u);
    }
    EXPECT_GE(rested.first, n * (kTimerCounts1ms + 1) * 1000000000ull / pc::kPitHz);
    EXPECT_LE(rested.first, polled.first + 10000u);
    EXPECT_LT(rested.second * 20, polled.second);
  }
}

// Rests that wake late teach the machine to stop them earlier: after a few waits, each
// ends on time again.
TEST(MachineRest, FineWaitsEndOnTimeWhenRestsWakeLate) {
  LateClock clock;
  clock.late_ns = 30000;
  BarePc pc(clock);
  const uint64_t nominal = 2 * (kTimerCounts1ms + 1) * 1000000000ull / pc::kPitHz;
  std::vector<uint64_t> took;
  for (int i = 0; i < 30; ++i)
    took.push_back(timed(clock, pc.machine.bus(), [] { wait1ms(2); }).first);
  EXPECT_GT(took.front(), nominal + 30000u);   // the first rest woke past the unit's end
  for (size_t i = 10; i < took.size(); ++i) EXPECT_LE(took[i], nominal + 25000u) << "wait " << i;
}

// A wait that counts some other unit is never cut short; the first one seen stops the
// rests for good, and every later wait is polled through.
TEST(MachineRest, AWaitOfAnotherUnitStopsTheRests) {
  struct Other {
    const char* name;
    void (*wait)(uint16_t);
    uint16_t units;
    uint64_t unit_ns;
  };
  for (const Other& o : {Other{"wait100us", wait100us, 5, 100000}, Other{"wait10ms", wait10ms, 2, 10000000}}) {
    SCOPED_TRACE(o.name);
    testing_pc::VirtualPc pc;
    EXPECT_GE(timed(pc.clock(), pc.bus(), [&o] { o.wait(o.units); }).first, o.units * o.unit_ns);
    const size_t polls = timed(pc.clock(), pc.bus(), [] { wait1ms(2); }).second;
    EXPECT_EQ(pc.machine().fine_wait_misses(), 1u);
    testing_pc::VirtualPc polled;
    polled.machine().rest_in_fine_waits(0);
    EXPECT_GE(polls * 10, timed(polled.clock(), polled.bus(), [] { wait1ms(2); }).second * 9);
  }
}

}  // namespace
