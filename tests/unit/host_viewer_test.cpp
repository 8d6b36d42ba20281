// The viewer's own wiring, built through host::Viewer on a virtual clock: what tdsview runs,
// without a process or a pty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/instrument.h"
#include "support/virtual_viewer.h"

namespace {

// A read of every channel with the acquisition held: the hold stops the running instrument,
// the four blocks come from its one acquisition, and the acquisition runs again after.
TEST(HostViewer, AHeldReadOnTheVirtualClockIsOneAcquisitionAndTheInstrumentRunsAgain) {
  testing_pc::VirtualViewer v;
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
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines.front(), "ACQ?");
  EXPECT_EQ(host.lines.back(), "ACQ:STATE RUN");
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
