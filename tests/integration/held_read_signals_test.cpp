// A signal during a held read: against tdssim on a pty, SIGTERM, SIGINT or SIGHUP (the
// terminal closed) while the viewer reads an instrument it stopped ends the viewer by that
// signal only after the start again has gone out, in a headless run without --repeat.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "reliability_viewer.h"
#include "support/recorded_commands.h"
#include "support/scratch_dir.h"
#include "support/sent_log.h"

namespace {

using testing_records::commands_sent;
using testing_records::read_sent_log;

// Waits for tdssim's log to name a block sent: the read is under way, the acquisition held.
bool wait_for_a_block(const std::string& log) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (read_sent_log(log).empty()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(HeldReadSignals, TheInstrumentRunsAgainBeforeTheSignalEndsTheViewer) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    testing_pc::ScratchDir dir;
    const std::string log = dir.file("sent.log"), rec = dir.file("r.rec");
    reliability::SimOnPty sim({"--log", log});
    ASSERT_FALSE(sim.port().empty());
    testing_proc::ViewerRun o;
    o.err_file = dir.file("err");
    const auto viewer = testing_proc::start_viewer(
        {"--port", sim.port(), "--record", rec, "--keys", "idle 0 wait:60000 ESC"}, o);
    ASSERT_TRUE(wait_for_a_block(log));
    ASSERT_EQ(kill(viewer->pid(), sig), 0);
    const testing_proc::Result r = viewer->wait(60);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, sig);
    EXPECT_LT(read_sent_log(log).size(), 4u) << "the read was not cut";
    const std::vector<std::string> sent = commands_sent(rec);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "ACQ:STATE RUN");
  }
}

}  // namespace
