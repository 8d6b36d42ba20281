// The remote line's back end against a Telnet COM Port Control server of the test's own,
// on loopback: the serial commands and the data on the wire byte by byte, the receive
// errors that the server notifies, a lost connection and the next one; and the addresses
// that --port takes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "line/remote_backend.h"
#include "support/telnet_com_port_server.h"

namespace {

using pc::LineSettings;
using pc::Parity;
using serial::RemoteAddress;
using serial::RemoteBackend;
using pc::RxChar;
using testing_net::ComPortCommand;
using testing_net::TelnetComPortServer;
using Steady = std::chrono::steady_clock;

uint64_t now_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      Steady::now().time_since_epoch())
                      .count());
}

// RFC 2217's codes, client to server.
constexpr uint8_t kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                  kSetControl = 5, kSetLineStateMask = 10;

TEST(RemoteAddress, TakesSchemeHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    RemoteAddress::Kind kind;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"rfc2217://lab-pc:2217", true, RemoteAddress::Kind::Rfc2217, "lab-pc", 2217},
      {"tcp://192.168.1.20:4001", true, RemoteAddress::Kind::Raw, "192.168.1.20", 4001},
      {"tcp://[::1]:7000", true, RemoteAddress::Kind::Raw, "::1", 7000},
      {"rfc2217://host", false, {}, "", 0},
      {"rfc2217://:2217", false, {}, "", 0},
      {"rfc2217://host:0", false, {}, "", 0},
      {"rfc2217://host:65536", false, {}, "", 0},
      {"rfc2217://host:22x", false, {}, "", 0},
      {"tcp://::1:7000", false, {}, "", 0},   // an IPv6 address needs its brackets
      {"tcp://a,b:7000", false, {}, "", 0},
      {"telnet://host:23", false, {}, "", 0},
  };
  for (const Case& c : cases) {
    RemoteAddress a;
    std::string why;
    EXPECT_EQ(serial::parse_remote_address(c.text, &a, &why), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
  EXPECT_TRUE(serial::is_remote_port("tcp://x:1"));
  EXPECT_FALSE(serial::is_remote_port("/dev/ttyUSB0"));
}

class RemoteLine : public testing::Test {
 protected:
  RemoteLine()
      : url_("rfc2217://127.0.0.1:" + std::to_string(server_.port())),
        line_(url_, RemoteAddress{RemoteAddress::Kind::Rfc2217, "127.0.0.1", server_.port()}) {}

  // Lets the back end work (as the machine's polls do) until `done` or ten seconds.
  bool pump_until(const std::function<bool()>& done, std::vector<RxChar>* got = nullptr) {
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    while (Steady::now() < deadline) {
      RxChar c;
      while (line_.receive(now_ns() + 1000000000ull, &c))
        if (got) got->push_back(c);
      if (done()) return true;
      const uint64_t t = now_ns();
      line_.wait(t, t + 5000000);
    }
    return done();
  }

  // The serial commands received so far with this code.
  std::vector<ComPortCommand> with_code(uint8_t code) {
    std::vector<ComPortCommand> out;
    for (const ComPortCommand& c : server_.commands())
      if (c.code == code) out.push_back(c);
    return out;
  }

  TelnetComPortServer server_;
  std::string url_;
  RemoteBackend line_;
};

TEST_F(RemoteLine, TheUartsSettingsBreakAndModemLinesGoOutAsComPortCommands) {
  std::string why;
  ASSERT_TRUE(line_.open(&why)) << why;
  // The error notifications are asked for at once.
  ASSERT_TRUE(pump_until([&] { return !with_code(kSetLineStateMask).empty(); }));
  EXPECT_EQ(with_code(kSetLineStateMask)[0].value, std::vector<uint8_t>{0x1E});

  line_.configure(LineSettings{4800, 7, 2, Parity::Even});
  ASSERT_TRUE(pump_until([&] { return !with_code(kSetStopSize).empty(); }));
  // The speed's last command: the query of the opening (0) comes first.
  EXPECT_EQ(with_code(kSetBaud).back().value, (std::vector<uint8_t>{0, 0, 0x12, 0xC0}));
  EXPECT_EQ(with_code(kSetDataSize).back().value, std::vector<uint8_t>{7});
  EXPECT_EQ(with_code(kSetParity).back().value, std::vector<uint8_t>{3});
  EXPECT_EQ(with_code(kSetStopSize).back().value, std::vector<uint8_t>{2});

  // Only what changed goes out again; each parity by its code.
  const size_t bauds = with_code(kSetBaud).size();
  for (auto [parity, code] : {std::pair<Parity, uint8_t>{Parity::Odd, 2}, {Parity::Mark, 4},
                              {Parity::Space, 5}, {Parity::None, 1}}) {
    line_.configure(LineSettings{4800, 8, 1, parity});
    ASSERT_TRUE(pump_until([&, code = code] {
      auto p = with_code(kSetParity);
      return p.back().value == std::vector<uint8_t>{code};
    })) << int(code);
  }
  EXPECT_EQ(with_code(kSetBaud).size(), bauds);

  // The break lasts on the remote port as long as the program holds it.
  line_.set_modem(true, false);
  line_.set_break(true, 0);
  ASSERT_TRUE(pump_until([&] { return with_code(kSetControl).size() >= 3; }));
  const auto held = Steady::now() + std::chrono::milliseconds(80);
  pump_until([&] { return Steady::now() >= held; });
  line_.set_break(false, 0);
  ASSERT_TRUE(pump_until([&] { return with_code(kSetControl).size() >= 4; }));
  std::vector<uint8_t> controls;
  for (const ComPortCommand& c : with_code(kSetControl)) controls.push_back(c.value.at(0));
  // DTR on, RTS off, break on, break off.
  EXPECT_EQ(controls, (std::vector<uint8_t>{8, 12, 5, 6}));
  const auto c = with_code(kSetControl);
  EXPECT_GE(c[3].at - c[2].at, std::chrono::milliseconds(70));
}

TEST_F(RemoteLine, DataCrossesWithIacDoubledBothWaysAndNotifiedErrorsMarkTheNextCharacter) {
  std::string why;
  ASSERT_TRUE(line_.open(&why)) << why;
  line_.configure(LineSettings{19200, 8, 1, Parity::None});
  for (uint8_t b : {uint8_t(0xFF), uint8_t('A'), uint8_t(0xFF), uint8_t(0xFF), uint8_t('\r')})
    line_.transmit(b, 0);
  ASSERT_TRUE(pump_until([&] { return server_.data().size() >= 5; }));
  EXPECT_EQ(server_.data(), (std::vector<uint8_t>{0xFF, 'A', 0xFF, 0xFF, '\r'}));
  const std::vector<uint8_t> wire = server_.wire();
  const std::vector<uint8_t> doubled = {0xFF, 0xFF, 'A', 0xFF, 0xFF, 0xFF, 0xFF, '\r'};
  EXPECT_NE(std::search(wire.begin(), wire.end(), doubled.begin(), doubled.end()), wire.end());

  std::vector<RxChar> got;
  server_.send_data({'x', 0xFF, 'y'});
  ASSERT_TRUE(pump_until([&] { return got.size() >= 3; }, &got));
  server_.send_line_state(0x04);   // parity error
  ASSERT_TRUE(pump_until([&] { return true; }, &got));
  server_.send_data({'z'});
  ASSERT_TRUE(pump_until([&] { return got.size() >= 4; }, &got));
  server_.send_line_state(0x10);   // break
  server_.send_line_state(0x02);   // overrun
  server_.send_data({'w'});
  ASSERT_TRUE(pump_until([&] { return got.size() >= 6; }, &got));
  ASSERT_EQ(got.size(), 6u);
  const std::vector<uint8_t> values = {'x', 0xFF, 'y', 'z', 0, 'w'};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].value, values[i]) << i;
    EXPECT_EQ(got[i].parity_error, i == 3) << i;
    EXPECT_EQ(got[i].line_break, i == 4) << i;
    EXPECT_EQ(got[i].framing_error, i == 4) << i;
    EXPECT_EQ(got[i].overrun, i == 5) << i;
  }
}

TEST_F(RemoteLine, ALostConnectionIsReportedOnceAndTheNextOpeningConnectsAgain) {
  std::string why;
  ASSERT_TRUE(line_.open(&why)) << why;
  ASSERT_TRUE(pump_until([&] { return !server_.commands().empty(); }));
  server_.drop_client();
  ASSERT_TRUE(pump_until([&] { return !line_.is_open(); }));
  ASSERT_TRUE(line_.take_failure(&why));
  EXPECT_EQ(why, " Lost " + url_ + ": closed by the server");
  EXPECT_FALSE(line_.take_failure(&why));
  EXPECT_FALSE(line_.can_wait());

  ASSERT_TRUE(line_.open(&why)) << why;
  EXPECT_EQ(server_.connections(), 2);
  line_.transmit('Q', 0);
  ASSERT_TRUE(pump_until([&] { return !server_.data().empty(); }));
  EXPECT_EQ(server_.data().back(), 'Q');
}

// A line made after another one was gone (the port chooser replaces one server's line with
// the next): both lines share libgensio's one handler of the process, which the first one
// must not take with it.
TEST_F(RemoteLine, ALineMadeAfterAnotherIsGoneWorksAlike) {
  std::string why;
  for (int i = 0; i < 2; ++i) {
    RemoteBackend gone(url_, RemoteAddress{RemoteAddress::Kind::Rfc2217, "127.0.0.1", server_.port()});
    ASSERT_TRUE(gone.open(&why)) << why;
  }
  ASSERT_TRUE(line_.open(&why)) << why;
  line_.transmit('Q', 0);
  ASSERT_TRUE(pump_until([&] { return !server_.data().empty(); }));
  EXPECT_EQ(server_.data().back(), 'Q');
}

// A server that sends the wake-up answer and closes at once: every byte that came before the
// close is handed on, and only then is the loss reported.
TEST_F(RemoteLine, TheBytesBeforeTheServerClosedAreHandedOnBeforeTheLoss) {
  std::string why;
  ASSERT_TRUE(line_.open(&why)) << why;
  line_.configure(LineSettings{19200, 8, 1, Parity::None});
  ASSERT_TRUE(pump_until([&] { return !server_.commands().empty(); }));
  server_.send_data({'D', 'C', 'L', 0, '\r'});
  server_.drop_client();
  std::vector<RxChar> got;
  ASSERT_TRUE(pump_until([&] { return !line_.is_open() && got.size() >= 5; }, &got));
  std::string text;
  for (const RxChar& c : got) text.push_back(char(c.value));
  EXPECT_EQ(text, std::string("DCL\0\r", 5));
  ASSERT_TRUE(line_.take_failure(&why));
  EXPECT_EQ(why, " Lost " + url_ + ": closed by the server");
}

// A port where nobody listens, and a server that takes the connection but never answers:
// clear reasons, in good time. (A server that talks, but no Telnet, is the raw one of the
// ser2net tests: "no RFC 2217 (try tcp://)".)
TEST(RemoteLineOpening, RefusedAndNonTelnetServersAreClearErrors) {
  // A free port: bound, then closed again.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const uint16_t port = ntohs(a.sin_port);
  {
    RemoteBackend refused("rfc2217://127.0.0.1:" + std::to_string(port),
                          RemoteAddress{RemoteAddress::Kind::Rfc2217, "127.0.0.1", port});
    std::string why;
    EXPECT_FALSE(refused.open(&why));
    EXPECT_EQ(why, " Can't open rfc2217://127.0.0.1:" + std::to_string(port) +
                       ": connection refused");
    // The same attempt serves an opening right after it.
    std::string again;
    EXPECT_FALSE(refused.open(&again));
    EXPECT_EQ(again, why);
  }
  // Now listening, but never answering the Telnet negotiation.
  ASSERT_EQ(listen(s, 1), 0);
  RemoteBackend mute("rfc2217://127.0.0.1:" + std::to_string(port),
                     RemoteAddress{RemoteAddress::Kind::Rfc2217, "127.0.0.1", port});
  std::string why;
  const auto start = Steady::now();
  EXPECT_FALSE(mute.open(&why));
  EXPECT_LE(Steady::now() - start,
            std::chrono::nanoseconds(RemoteBackend::kConnectTimeoutNs + 1000000000ull));
  // Nothing at all came from it: not answering, rather than another kind of server.
  EXPECT_NE(why.find("the server takes the connection but does not answer"), std::string::npos)
      << why;
  close(s);
}

}  // namespace
