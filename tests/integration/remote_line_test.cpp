// The viewer on a remote line, as in a lab: tdssim on a pty behind the real ser2net (RFC
// 2217 and raw TCP), directly and through a relay that delays everything by 20 ms each way;
// tdssim serving TCP itself; and the servers that cannot serve, each a clear error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/scratch_dir.h"
#include "support/sent_blocks.h"
#include "support/serial_server.h"

namespace {

using testing_net::DelayRelay;
using testing_net::Ser2net;

struct Route {
  Ser2net::Mode mode;
  int delay_ms;   // 0: straight to ser2net
};

std::string route_name(const testing::TestParamInfo<Route>& info) {
  return std::string(info.param.mode == Ser2net::Mode::Rfc2217 ? "Rfc2217" : "RawTcp") +
         (info.param.delay_ms ? "Delayed" + std::to_string(info.param.delay_ms) + "ms" : "");
}

class ThroughSer2net : public testing::TestWithParam<Route> {};

TEST_P(ThroughSer2net, TheInstrumentIsFoundAndFourChannelsArriveBitForBit) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved");
  reliability::SimOnPty sim({"--log", log});
  ASSERT_FALSE(sim.pty().empty());
  Ser2net server;
  std::string why;
  ASSERT_TRUE(server.start(dir.path(), sim.pty(), GetParam().mode, &why)) << why;
  std::unique_ptr<DelayRelay> relay;
  std::string url = server.url();
  if (GetParam().delay_ms) {
    relay = std::make_unique<DelayRelay>(server.port(),
                                         std::chrono::milliseconds(GetParam().delay_ms));
    url = url.substr(0, url.rfind(':') + 1) + std::to_string(relay->port());
  }
  const reliability::Result r = reliability::run_headless(
      {"--port", url, "--save", saved, "--keys", "idle 0 idle ESC"}, 120);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto sent = testing_records::read_sent_log(log);
  ASSERT_EQ(sent.size(), 4u) << r.err << testing_records::read_text_file(log);
  EXPECT_EQ(testing_records::records_differing(saved, sent), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, ThroughSer2net,
                         testing::Values(Route{Ser2net::Mode::Rfc2217, 0},
                                         Route{Ser2net::Mode::Raw, 0},
                                         Route{Ser2net::Mode::Rfc2217, 20},
                                         Route{Ser2net::Mode::Raw, 20}),
                         route_name);

// The settings search of --setup-link finds an instrument at 4800 baud that takes only LF
// CR: every speed it tries must reach the pty behind ser2net, where tdssim hears the
// characters at the pty's speed (garbled at any other); then the detection's break must
// reach it through ser2net too (ser2net gives it to the pty as TIOCSBRK, which a pty does not
// carry; tdssim takes the quiet line after its settings changed for it).
TEST(RemoteLine, SetupLinkFindsA4800BaudInstrumentBehindSer2net) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved");
  reliability::SimOnPty sim(
      {"--scenario", std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/negotiation.scn", "--log",
       log});
  ASSERT_FALSE(sim.pty().empty());
  Ser2net server;
  std::string why;
  ASSERT_TRUE(server.start(dir.path(), sim.pty(), Ser2net::Mode::Rfc2217, &why)) << why;
  const reliability::Result r = reliability::run_headless(
      {"--port", server.url(), "--setup-link", "--save", saved, "--keys", "idle 5 idle ESC"},
      120);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto sent = testing_records::read_sent_log(log);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(testing_records::records_differing(saved, sent), 0);
}

TEST(RemoteLine, TdssimServesTheInstrumentOverTcpItself) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved");
  const auto sim = testing_proc::start_sim({"--listen", "tcp:127.0.0.1:0", "--log", log});
  const std::string address = sim->read_line();
  ASSERT_EQ(address.rfind("tcp:127.0.0.1:", 0), 0u) << address;
  const std::string url = "tcp://" + address.substr(4);
  // Twice: a new connection is a new wake-up.
  for (int run = 0; run < 2; ++run) {
    const reliability::Result r = reliability::run_headless(
        {"--port", url, "--save", saved, "--keys", "idle 0 idle ESC"}, 120);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  const auto sent = testing_records::read_sent_log(log);
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(testing_records::records_differing(saved, sent), 0);
}

// Nobody listening, a name that does not resolve, and a raw server asked for RFC 2217: the
// reason on message line 0 and stderr, the prompt, A gives up; no wait beyond the
// connection time-out on the way.
TEST(RemoteLine, ServersThatCannotServeAreClearErrors) {
  testing_pc::ScratchDir dir;
  reliability::SimOnPty sim({});
  ASSERT_FALSE(sim.pty().empty());
  Ser2net raw;
  std::string why;
  ASSERT_TRUE(raw.start(dir.path(), sim.pty(), Ser2net::Mode::Raw, &why)) << why;
  const std::string refused = "rfc2217://127.0.0.1:" + std::to_string(testing_net::free_loopback_port());
  const std::string no_telnet = "rfc2217://127.0.0.1:" + std::to_string(raw.port());
  struct Case {
    std::string url, reason;
  } cases[] = {
      {refused, "connection refused"},
      {"tcp://no-such-host.invalid:2217", "host not found"},
      {no_telnet, "no RFC 2217 (try tcp://)"},
  };
  for (const Case& c : cases) {
    const std::string shot = dir.file("e.png");
    const auto start = std::chrono::steady_clock::now();
    const reliability::Result r = reliability::run_headless(
        {"--port", c.url, "--keys", "wait:300 shot:" + shot + " a"}, 60);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exit_code, 2) << c.url << ": " << r.err;
    EXPECT_NE(r.err.find("tdsview: Can't open " + c.url + ": " + c.reason + "\n"), std::string::npos)
        << r.err;
    // One attempt at the connection time-out at most, then the detection's five tries.
    EXPECT_LT(took, std::chrono::seconds(20)) << c.url;
    const std::string line0 = reliability::message_line(reliability::load_shot(shot), 0);
    EXPECT_NE(line0.find(c.reason.substr(c.reason.size() - 10)), std::string::npos)
        << c.url << ": " << line0;
  }
}

}  // namespace
