// The serial device goes away under the viewer in the middle of a transfer, as when a USB
// adapter is pulled out, and comes back: the read ends at once without a key, the viewer
// goes on running, and reads again once the device is there. The device is a symlink that
// the test points at one tdssim's pty, then at a new one's (a pty's path cannot be chosen).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../reliability_viewer.h"
#include "support/scratch_dir.h"

namespace {

using reliability::Image;
using reliability::Panel;
using reliability::SimOnPty;
using reliability::eventually;
using reliability::lines_in;

TEST(DeviceLoss, TheLossEndsTheReadAndTheViewerReadsAgainWhenTheDeviceIsBack) {
  testing_pc::ScratchDir dir;
  // The port is a link of the test's own, to one tdssim's pty and then another's; while
  // neither is there it points nowhere (the pty's number goes to the next pty opened).
  testing_proc::PortLink link(dir.file("tty"));
  const std::string log_a = dir.file("a.log"), log_b = dir.file("b.log");

  auto first = std::make_unique<SimOnPty>(std::vector<std::string>{"--log", log_a});
  ASSERT_FALSE(first->pty().empty());
  ASSERT_TRUE(link.point(first->pty()));

  reliability::WindowedViewer view;
  std::string why;
  if (!view.start({"--port", link.path(), "--keys", "idle 0"}, &why)) GTEST_SKIP() << why;

  // Key 0 reads the four channels: pull the device out while the second block comes in.
  // tdssim logs a block as it starts sending it.
  ASSERT_TRUE(eventually([&] { return lines_in(log_a) >= 2; }, 60, 0.05))
      << "no second block was sent";
  link.remove();
  first->stop();
  first.reset();
  // The loss ends the transfer and the reads after it at once, without a key, as receive
  // failures (the loss is on line 0 until the command's redraw clears the message lines).
  EXPECT_TRUE(eventually([&] { return reliability::messages_cleared(view.grab()); }, 20, 0.5));
  ASSERT_TRUE(view.running()) << "the viewer ended after the loss";

  // The device comes back (an instrument that saw nothing of it: no wake-up answer), with
  // another scale on CH1, so that the readout tells a new read from the old one.
  SimOnPty second({"--log", log_b, "ch1.scale=2", "fault.scope=wakeup", "fault.silence=on"});
  ASSERT_FALSE(second.pty().empty());
  ASSERT_TRUE(link.point(second.pty()));
  // The viewer opens the device again at its key wait, once a second: then the key.
  ASSERT_TRUE(eventually([&] { return testing_proc::holds_device(view.pid(), second.pty()); }, 30,
                         0.05))
      << "the viewer did not open the device again";
  view.type("0");
  ASSERT_TRUE(eventually([&] { return lines_in(log_b) >= 4; }, 90))
      << "the viewer did not read the device again: " << lines_in(log_b) << " blocks; " << [&] {
           const Image now = view.grab();
           return reliability::message_line(now, 0) + "\n" + reliability::message_line(now, 1) +
                  "\n" + reliability::message_line(now, 2);
         }();
  Panel p;
  EXPECT_TRUE(eventually(
      [&] {
        p = Panel::of(view.grab());
        return p.rows.size() == 11 && p.rows[2] == "CH1  2.00V /div";
      },
      20, 0.5))
      << p.text();
  EXPECT_EQ(p.rows.at(3).substr(0, 3), "CH2") << p.text();

  const reliability::Result r = view.type_until_exit("Escape", 10, 1.0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
