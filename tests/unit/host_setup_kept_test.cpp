// The instrument's setup memories and a restore through the viewer's own wiring, on a virtual
// clock: each request at the program's key wait, in the order asked, through the host channel.
#include <gtest/gtest.h>

#include <string>

#include "control/setup_text.h"
#include "pc/machine.h"
#include "sim/instrument.h"
#include "support/virtual_viewer.h"

namespace {

constexpr uint64_t kStepNs = 20'000;

// Told at every poll; once the keeper is done with everything asked, `done` and ESC.
struct WhenDone final : pc::PollHook {
  std::function<bool()> busy;
  std::function<void()> each, done;
  bool ended = false;
  void poll(pc::Machine& m, bool waiting_for_key) override {
    each();
    if (ended || !waiting_for_key || busy()) return;
    done();
    m.keyboard().press(0x1B);
    ended = true;
  }
};

TEST(HostSetupKept, SavedSetupIsRecalledAfterARestoreChangedItAndBadNumbersChangeNothing) {
  testing_pc::VirtualViewer v({}, kStepNs);
  const std::string initial = v.instrument().whole_setup(0);
  WhenDone end;
  host::Viewer* viewer = nullptr;
  std::string final_setup, restored;
  end.busy = [&] { return viewer->setup_keeper()->busy(); };
  end.each = [&] {
    if (restored.empty() && viewer->setup_keeper()->restores() == 1)
      restored = v.instrument().whole_setup(v.clock().peek());
  };
  end.done = [&] { final_setup = v.instrument().whole_setup(v.clock().peek()); };
  viewer = &v.start({"--headless", "--keys", "wait:60000"}, {&end});
  testing_pc::HostLines host;
  viewer->channel().add_observer(&host);
  control::SetupKeeper& keeper = *viewer->setup_keeper();
  std::string why;
  ASSERT_TRUE(viewer->setup_memory(true, 3, &why)) << why;
  control::SetupText average;
  ASSERT_TRUE(control::SetupText::parse(":ACQ:MODE AVERAGE;NUMAVG 64;:TRIG:MAI:MODE NORMAL",
                                        &average, &why));
  keeper.restore(average, "average.txt", false);
  keeper.recall_memory(11);   // the instrument's own error: nothing changes
  ASSERT_TRUE(viewer->setup_memory(false, 3, &why)) << why;
  EXPECT_FALSE(viewer->setup_memory(false, 11, &why));
  EXPECT_NE(why.find("1 to 10"), std::string::npos) << why;

  EXPECT_EQ(v.run(), 0);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(host.count("*SAV 3"), 1u);
  EXPECT_EQ(host.count("*RCL 11"), 1u);
  EXPECT_EQ(host.count("*RCL 3"), 1u);
  EXPECT_EQ(keeper.restores(), 1u);
  EXPECT_TRUE(keeper.differences().empty());
  EXPECT_EQ(keeper.result(), "setup memory 3 recalled");
  EXPECT_EQ(final_setup, initial);
  // The restore had changed it, and the recall of 11 left it as the restore had it.
  EXPECT_NE(restored.find(":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE AVERAGE;NUMAVG 64"),
            std::string::npos)
      << restored;
  EXPECT_NE(restored.find(":TRIGGER:MAIN:MODE NORMAL"), std::string::npos) << restored;
  EXPECT_EQ(host.count(":ACQUIRE:MODE AVERAGE;:ACQUIRE:NUMAVG 64;:TRIGGER:MAIN:MODE NORMAL"), 1u);
}

}  // namespace
