// Busy waits on the tick count and the interval timer: their length, a timer reload between
// two readings, and the tick count starting again from 0 at midnight.
#include <gtest/gtest.h>

#include "link/link.h"
#include "pc/tick_source.h"
#include "support/link_fixture.h"
#include "support/virtual_pc.h"

namespace {

using testing_link::Deadline;
using testing_link::DeadlinePassed;
using testing_link::kMs;
using testing_link::ticks_ns;

template <typename F>
uint64_t duration_ns(testing_pc::VirtualPc& pc, F f) {
  uint64_t t0 = pc.clock().peek();
  f();
  return pc.clock().peek() - t0;
}

// The clock rests 0.2 ms on each unchanged tick reading: the end of a wait is seen that late.
constexpr uint64_t kSlackNs = 250000;

struct TickCase {
  uint16_t ticks;
  uint64_t phase_ns;   // where in its tick the wait starts
};

// Every wait runs under a deadline, so a wait that would never end fails the test.
template <typename Param>
class WaitTest : public ::testing::TestWithParam<Param> {
 protected:
  testing_pc::VirtualPc pc;
  Deadline deadline{pc, 5000 * kMs};
};

class Wait55ms : public WaitTest<TickCase> {};

TEST_P(Wait55ms, LastsMoreThanItsTicksAndAtMostOneMore) {
  pc.clock().advance(GetParam().phase_ns);
  uint64_t d = 0;
  ASSERT_NO_THROW(d = duration_ns(pc, [] { wait55ms(GetParam().ticks); }));
  EXPECT_GT(d, ticks_ns(GetParam().ticks));
  EXPECT_LE(d, ticks_ns(GetParam().ticks + 1) + kSlackNs);
}

INSTANTIATE_TEST_SUITE_P(Ticks, Wait55ms,
                         ::testing::Values(TickCase{0, 0}, TickCase{0, 50 * kMs},
                                           TickCase{3, 1 * kMs}, TickCase{3, 54 * kMs},
                                           TickCase{36, 20 * kMs}));

TEST(Wait55msAtMidnight, EndsAfterItsTicksWhenTheCountStartsAgainFromZero) {
  testing_pc::VirtualPc pc(1000, pc::kTicksPerDay - 2);
  Deadline deadline(pc, 2000 * kMs);
  uint32_t before = *Count55mS;
  uint64_t d = 0;
  ASSERT_NO_THROW(d = duration_ns(pc, [] { wait55ms(3); }));
  EXPECT_LT(*Count55mS, before);   // the wait did cross midnight
  EXPECT_GT(d, ticks_ns(3));
  EXPECT_LE(d, ticks_ns(4) + kSlackNs);
}

TEST(Sync55ms, ReturnsAtTheNextTickBoundary) {
  testing_pc::VirtualPc pc;
  pc.clock().advance(30 * kMs);
  uint32_t before = *Count55mS;
  uint64_t d = duration_ns(pc, [] { sync55ms(); });
  EXPECT_EQ(*Count55mS, before + 1);
  EXPECT_LE(d, ticks_ns(1) - 30 * kMs + kSlackNs);
}

struct FineCase {
  const char* name;
  void (*wait)(uint16_t);
  uint64_t unit_ns;
};

const FineCase kFine[] = {
    {"wait10ms", wait10ms, 10 * kMs},
    {"wait1ms", wait1ms, 1 * kMs},
    {"wait100us", wait100us, kMs / 10},
};

void PrintTo(const FineCase& c, std::ostream* os) { *os << c.name; }

// The waits' own exactness, on a machine that does not rest in them (what the rest adds,
// at most an eighth: MachineRest).
class FineWait : public WaitTest<FineCase> {
 protected:
  FineWait() { pc.machine().rest_in_fine_waits(0); }
};

TEST_P(FineWait, ZeroReturnsAtOnce) {
  EXPECT_LT(duration_ns(pc, [] { GetParam().wait(0); }), 10000u);
}

TEST_P(FineWait, EachUnitLastsAtLeastItsNominalTime) {
  for (uint16_t n : {1, 5}) {
    uint64_t d = 0;
    ASSERT_NO_THROW(d = duration_ns(pc, [n] { GetParam().wait(n); }));
    EXPECT_GE(d, n * GetParam().unit_ns) << n << " units";
    EXPECT_LE(d, n * GetParam().unit_ns * 101 / 100 + 50000) << n << " units";
  }
}

// The down-counter passes from 0 to 65535 during the unit: the difference of the two
// readings, taken modulo 65536, still counts as time passed.
TEST_P(FineWait, CountsAcrossATimerReload) {
  auto read = [] {
    outportb(0x43, 0x06);
    uint16_t lo = inportb(0x40);
    return static_cast<uint16_t>(lo | (inportb(0x40) << 8));
  };
  while (read() > 400) pc.clock().advance(5000);   // just before the reload
  uint64_t d = 0;
  ASSERT_NO_THROW(d = duration_ns(pc, [] { GetParam().wait(2); }));
  EXPECT_GE(d, 2 * GetParam().unit_ns);
  EXPECT_LE(d, 2 * GetParam().unit_ns * 101 / 100 + 50000);
}

INSTANTIATE_TEST_SUITE_P(Units, FineWait, ::testing::ValuesIn(kFine),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
