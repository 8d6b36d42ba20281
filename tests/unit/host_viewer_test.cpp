// The viewer's own wiring, built through host::Viewer on a virtual clock: what tdsview runs,
// without a process or a pty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "sim/instrument.h"
#include "support/virtual_viewer.h"

namespace {

// The program's end sends what the host still owes the instrument in a real-time loop (at
// most 300 ms): a clock that moves 20 us a look lets it go out whole.
constexpr uint64_t kStepNs = 20'000;

// A read of every channel with the acquisition held: the hold stops the running instrument,
// the four blocks come from its one acquisition, and the acquisition runs again after.
TEST(HostViewer, AHeldReadOnTheVirtualClockIsOneAcquisitionAndTheInstrumentRunsAgain) {
  testing_pc::VirtualViewer v({}, kStepNs);
  std::vector<sim::SentBlock> blocks;
  v.instrument().on_block([&](const sim::SentBlock& b) { blocks.push_back(b); });
  host::Viewer& viewer = v.start({"--headless", "--keys", "0 ESC"});
  ASSERT_FALSE(viewer.failed());
  testing_pc::HostLines host;
  viewer.channel().add_observer(&host);
  EXPECT_EQ(v.run(), 0);
  ASSERT_EQ(blocks.size(), 4u);
  for (const sim::SentBlock& b : blocks) EXPECT_EQ(b.acquisition, blocks[0].acquisition);
  EXPECT_EQ(viewer.hold().info().hold, control::HoldKind::Held);
  EXPECT_TRUE(v.instrument().acquisition().running(v.clock().peek()));
  ASSERT_GE(host.lines.size(), 2u);
  // The instrument set as the reads need it first, then named, then the hold.
  EXPECT_EQ(host.lines[0], "HEAD ON;VERB ON;:DAT INIT");
  EXPECT_EQ(host.lines[1], "*IDN?");
  EXPECT_EQ(host.lines[2], "ACQ?");
  EXPECT_EQ(host.lines.back(), "ACQ:STATE RUN");
}

// ESC while the host holds the read key ends the run at once; once the stop has gone out
// the instrument runs again at the end, before its count has come as after it.
TEST(HostViewer, AnEndDuringTheHoldsStopStartsTheAcquisitionAgain) {
  testing_pc::VirtualViewer v({}, kStepNs);
  testing_pc::HostLines host;
  // ESC as soon as the stop has gone out, its answer not yet in.
  struct EscAfterStop final : pc::PollHook {
    explicit EscAfterStop(const testing_pc::HostLines& h) : host(h) {}
    void poll(pc::Machine& m, bool) override {
      if (pressed || host.count("ACQ:STATE STOP;NUMACQ?;*OPC?") == 0) return;
      m.keyboard().press(0x1B);
      pressed = true;
    }
    const testing_pc::HostLines& host;
    bool pressed = false;
  } esc(host);
  host::Viewer& viewer = v.start({"--headless", "--keys", "0 wait:5000"}, {&esc});
  viewer.channel().add_observer(&host);
  EXPECT_EQ(v.run(), 0);
  ASSERT_TRUE(esc.pressed);
  EXPECT_EQ(host.lines.back(), "ACQ:STATE RUN");
  EXPECT_TRUE(v.instrument().acquisition().running(v.clock().peek()));
}

// The free-running viewer sends none of the host's own commands.
TEST(HostViewer, FreeRunningSendsNoneOfTheHostsCommands) {
  testing_pc::VirtualViewer v;
  unsigned blocks = 0;
  v.instrument().on_block([&](const sim::SentBlock&) { ++blocks; });
  host::Viewer& viewer = v.start({"--headless", "--free-run", "--keys", "5 ESC"});
  testing_pc::HostLines host;
  viewer.channel().add_observer(&host);
  EXPECT_EQ(v.run(), 0);
  EXPECT_EQ(blocks, 1u);
  EXPECT_EQ(viewer.hold().info().hold, control::HoldKind::FreeRunning);
  EXPECT_FALSE(viewer.hold().holding());
  EXPECT_TRUE(host.lines.empty());
  EXPECT_TRUE(host.line.empty());
}

}  // namespace
