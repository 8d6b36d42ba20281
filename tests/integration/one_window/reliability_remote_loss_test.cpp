// The serial server goes away under the viewer in the middle of a transfer and comes back:
// ser2net in front of tdssim is stopped while a block comes in, then started again on the
// same port. The viewer reports the lost connection on a message line, goes on running and
// reads again once the server is back, over RFC 2217 and over raw TCP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../reliability_viewer.h"
#include "support/scratch_dir.h"
#include "support/serial_server.h"

namespace {

using reliability::Panel;
using reliability::SimOnPty;
using reliability::eventually;
using reliability::lines_in;
using testing_net::Ser2net;

void lose_and_find_again(Ser2net::Mode mode) {
  testing_pc::ScratchDir dir;
  const std::string log_a = dir.file("a.log"), log_b = dir.file("b.log");
  SimOnPty first({"--log", log_a});
  ASSERT_FALSE(first.pty().empty());
  Ser2net server;
  std::string why;
  ASSERT_TRUE(server.start(dir.path(), first.pty(), mode, &why)) << why;
  const uint16_t port = server.port();

  reliability::WindowedViewer view;
  if (!view.start({"--port", server.url(), "--keys", "idle 0"}, &why)) GTEST_SKIP() << why;

  // Key 0 reads the four channels: stop the server while the second block comes in.
  // tdssim logs a block as it starts sending it.
  ASSERT_TRUE(eventually([&] { return lines_in(log_a) >= 2; }, 60, 0.05))
      << "no second block was sent";
  server.stop();
  // The viewer says so on line 0 and on stderr; line 0 is cleared again at once when the
  // lost line ends the read, so stderr is where the test looks.
  EXPECT_TRUE(eventually(
      [&] { return view.stderr_text().find("closed by the server") != std::string::npos; }, 20,
      0.5))
      << view.stderr_text();
  ASSERT_TRUE(view.running());

  // The transfer and the reads after it end on the lost line (a key would end them too),
  // and the viewer goes on to the end of the command.
  EXPECT_TRUE(eventually(
      [&] {
        view.type("f");
        return reliability::messages_cleared(view.grab());
      },
      60, 1.0));
  ASSERT_TRUE(view.running()) << "the viewer ended after the loss";

  // The server comes back on the same port, in front of an instrument that saw nothing of
  // it (no wake-up answer when ser2net opens its pty), with another scale on CH1.
  SimOnPty second({"--log", log_b, "ch1.scale=2", "fault.scope=wakeup", "fault.silence=on"});
  ASSERT_FALSE(second.pty().empty());
  ASSERT_TRUE(server.start(dir.path(), second.pty(), mode, &why, port)) << why;
  // The viewer connects again at its key wait, once a second: then the key.
  ASSERT_TRUE(eventually([&] { return testing_proc::connected_to(view.pid(), port); }, 30, 0.05))
      << "the viewer did not connect to the server again";
  view.type("0");
  ASSERT_TRUE(eventually([&] { return lines_in(log_b) >= 4; }, 90))
      << "the viewer did not read through the server again: " << lines_in(log_b) << " blocks";
  Panel p;
  EXPECT_TRUE(eventually(
      [&] {
        p = Panel::of(view.grab());
        return p.rows.size() == 11 && p.rows[2] == "CH1  2.00V /div";
      },
      20, 0.5))
      << p.text();
  const reliability::Result r = view.type_until_exit("Escape", 10, 1.0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RemoteLoss, Rfc2217ServerStoppedMidReadThenBack) { lose_and_find_again(Ser2net::Mode::Rfc2217); }

TEST(RemoteLoss, RawTcpServerStoppedMidReadThenBack) { lose_and_find_again(Ser2net::Mode::Raw); }

}  // namespace
