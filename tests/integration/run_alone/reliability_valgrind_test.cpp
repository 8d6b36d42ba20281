// One headless run of the viewer under valgrind's memcheck, from start-up through a read of
// every channel of the simulated instrument to ESC: no invalid read or write, no use of an
// uninitialised value. (Not in the sanitizer build, whose binaries valgrind cannot run.) Run
// alone: slowed down by valgrind and by other tests the start-up's detection, which allows
// one tick for each character of the instrument's answer, could miss it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../reliability_viewer.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(Valgrind, AHeadlessReadOfEveryChannelHasNoMemoryError) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer build: valgrind cannot run its binaries";
  if (access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  reliability::Options o = reliability::quiet_env(280);
  o.unset_env.push_back("DISPLAY");
  const reliability::Result r = testing_proc::run(
      {"/usr/bin/valgrind", "--error-exitcode=1", "-q", TDSVIEW_BIN, "--sim", "--headless",
       "--keys", "idle 0 idle ESC"},
      o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
