// The key reader: ordinary and extended keys, a lone extended-key prefix, and waiting for
// a fresh key.
#include <gtest/gtest.h>

#include <vector>

#include "link/link.h"
#include "support/link_fixture.h"
#include "support/virtual_pc.h"

namespace {

using testing_link::AtTime;
using testing_link::kMs;

struct KeyCase {
  const char* name;
  std::vector<uint8_t> bytes;   // as the console delivers them
  uint16_t code;
};

const KeyCase kKeys[] = {
    {"none", {}, 0},
    {"letter", {'a'}, 0x61},
    {"escape", {0x1B}, 0x1B},
    {"f1", {0, 0x3B}, 0x3B00},
    {"left", {0, 0x4B}, 0x4B00},
    {"alt_right", {0, 0x9D}, 0x9D00},
    {"lone_prefix", {0}, 0},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class GetKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GetKey, GivesTheKeyCodeAndTakesTheWholeKey) {
  testing_pc::VirtualPc pc;
  for (uint8_t b : GetParam().bytes) pc.keys().press(b);
  EXPECT_EQ(getkey(), GetParam().code);
  EXPECT_FALSE(pc.keys().waiting());
}

INSTANTIATE_TEST_SUITE_P(Keys, GetKey, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetKey, TakesOneKeyAtATime) {
  testing_pc::VirtualPc pc;
  pc.keys().press_extended(pc::scan::CtrlLeft);
  pc.keys().press('5');
  EXPECT_EQ(getkey(), 0x7300);
  EXPECT_EQ(getkey(), '5');
  EXPECT_EQ(getkey(), 0);
}

TEST(WaitAnyKey, IgnoresKeysTypedBeforeAndReturnsTheNextOne) {
  testing_pc::VirtualPc pc;
  pc.keys().press('x');
  pc.keys().press_extended(pc::scan::Left);
  AtTime later(pc, pc.clock().peek() + 5 * kMs, [&] { pc.keys().press_extended(pc::scan::Right); });
  EXPECT_EQ(wait_any_key(), 0x4D00);
  EXPECT_TRUE(later.done());
  EXPECT_FALSE(pc.keys().waiting());
}

TEST(TakeKey, WaitsForAKeyAndTakesAnExtendedOneWhole) {
  testing_pc::VirtualPc pc;
  AtTime later(pc, pc.clock().peek() + 5 * kMs, [&] { pc.keys().press_extended(pc::scan::F1); });
  EXPECT_EQ(take_key(), 0x3B00);
  EXPECT_FALSE(pc.keys().waiting());
}

}  // namespace
