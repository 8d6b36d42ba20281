// The termios back end on a real pty, with a second process on the master side playing the
// far end of the line, and the PARMRK decoding on byte arrays split every way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "pc/uart8250.h"
#include "line/tty_backend.h"
#include "support/process.h"

namespace {

using pc::RxChar;
using serial::TtyBackend;

// The far end: a child process that owns the pty master. Once told to start, it sends its
// greeting, then answers every byte with the byte in upper case; a 'Q' makes it close the
// master and leave, as an instrument switched off or a cable pulled.
class PtyPeer {
 public:
  explicit PtyPeer(const std::string& greeting) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    slave_ = ::ptsname(master);
    int go[2];
    if (::pipe(go) != 0) std::abort();
    peer_ = testing_proc::Child([&] {
      ::close(go[1]);
      serve(master, go[0], greeting);
    });
    ::close(master);
    ::close(go[0]);
    go_ = go[1];
  }
  ~PtyPeer() { ::close(go_); }
  const std::string& slave() const { return slave_; }
  // Called once the slave side is open and raw, so that the greeting meets raw settings.
  void start() {
    if (::write(go_, "g", 1) != 1) std::abort();
  }

 private:
  [[noreturn]] static void serve(int master, int go, const std::string& greeting) {
    char c;
    if (::read(go, &c, 1) != 1) ::_exit(0);
    if (!greeting.empty() && ::write(master, greeting.data(), greeting.size()) < 0) ::_exit(1);
    for (;;) {
      unsigned char buf[64];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) ::_exit(0);
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == 'Q') {
          ::close(master);
          ::_exit(0);
        }
        buf[i] = static_cast<unsigned char>(std::toupper(buf[i]));
      }
      if (::write(master, buf, static_cast<size_t>(n)) < 0) ::_exit(1);
    }
  }
  std::string slave_;
  int go_ = -1;
  testing_proc::Child peer_;
};

pc::RealClock wall;

// Bytes that wait in the driver on this process's descriptor of `path`; -1 when it has none.
int queued_on(const std::string& path) {
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return -1;
  int queued = -1;
  while (dirent* e = ::readdir(d)) {
    char target[256];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string(target, size_t(n)) != path) continue;
    int bytes = 0;
    if (::ioctl(std::atoi(e->d_name), FIONREAD, &bytes) == 0) queued = bytes;
  }
  ::closedir(d);
  return queued;
}

// Polls until `n` characters have come, or two seconds have passed.
std::vector<RxChar> receive_n(TtyBackend& tty, size_t n) {
  std::vector<RxChar> got;
  const uint64_t end = wall.now_ns() + 2000000000ull;
  while (got.size() < n && wall.now_ns() < end) {
    RxChar c;
    if (tty.receive(wall.now_ns(), &c))
      got.push_back(c);
    else
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return got;
}

std::string text_of(const std::vector<RxChar>& v) {
  std::string s;
  for (const RxChar& c : v) s.push_back(static_cast<char>(c.value));
  return s;
}

void send(TtyBackend& tty, const std::string& s) {
  for (char c : s) tty.transmit(static_cast<uint8_t>(c), wall.now_ns());
}

pc::LineSettings line_19200(pc::Parity parity = pc::Parity::None, uint8_t data = 8) {
  pc::LineSettings l;
  l.baud = 19200;
  l.data_bits = data;
  l.parity = parity;
  return l;
}

// Opens the slave side (raw, 19200 8N1) and lets the far end begin.
void open_and_start(TtyBackend& tty, PtyPeer& peer) {
  std::string why;
  ASSERT_TRUE(tty.open(&why)) << why;
  tty.configure(line_19200());
  peer.start();
}

// The far end answers `text` in upper case, and the device stays well.
void expect_echo(TtyBackend& tty, const std::string& text) {
  send(tty, text);
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(text_of(receive_n(tty, text.size())), upper);
  std::string why;
  EXPECT_FALSE(tty.take_failure(&why)) << why;
  EXPECT_TRUE(tty.is_open());
}

TEST(TtyBackendPty, BytesGoBothWaysAndADoubledFFIsOneByte) {
  const std::string greeting("hi\xFF\x00z\r", 6);
  PtyPeer peer(greeting);
  TtyBackend tty(peer.slave());
  open_and_start(tty, peer);
  const std::vector<RxChar> got = receive_n(tty, 6);
  EXPECT_EQ(text_of(got), greeting);
  for (const RxChar& c : got)
    EXPECT_FALSE(c.parity_error || c.framing_error || c.overrun || c.line_break);
  expect_echo(tty, "sel?\r");
}

TEST(TtyBackendPty, SettingsThePtyRefusesAreSkippedAndTheLineGoesOn) {
  PtyPeer peer("");
  TtyBackend tty(peer.slave());
  std::vector<std::string> said, noted;
  tty.on_refused([&](const std::string& text) { said.push_back(text); });
  tty.on_no_parity([&](const std::string& text) { noted.push_back(text); });
  open_and_start(tty, peer);
  tty.configure(line_19200(pc::Parity::Even, 7));
  tty.configure(line_19200(pc::Parity::Even, 7));   // said once
  tty.configure(line_19200(pc::Parity::Odd, 7));    // another parity: the same fact
  tty.set_break(true, 0);
  tty.set_break(false, 0);
  tty.set_modem(true, true);
  tty.set_modem(false, true);
  const std::vector<std::string>& skipped = tty.skipped();
  auto has = [&](const std::string& what) {
    for (const std::string& s : skipped)
      if (s.rfind(what, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("parity"));
  EXPECT_TRUE(has("7 data bits"));
  EXPECT_FALSE(has("19200 baud"));
  // What the data depend on is said; what a pty lacks (break, modem lines) is not.
  // A pty's lack of parity is a note, once, whatever parity was asked for.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind(peer.slave() + " does not take 7 data bits", 0), 0u) << said[0];
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0], peer.slave() + " takes no parity (even asked for): the line goes on "
                                     "without it");
  expect_echo(tty, "ok\r");
}

TEST(TtyBackendPty, MasterClosedIsReportedOnce) {
  PtyPeer peer("");
  TtyBackend tty(peer.slave());
  open_and_start(tty, peer);
  send(tty, "Q");
  std::string why;
  bool reported = false;
  const uint64_t end = wall.now_ns() + 2000000000ull;
  while (!reported && wall.now_ns() < end) {
    RxChar c;
    EXPECT_FALSE(tty.receive(wall.now_ns(), &c));
    reported = tty.take_failure(&why);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(reported);
  EXPECT_EQ(why.rfind(" Lost " + peer.slave() + ": ", 0), 0u) << why;
  EXPECT_FALSE(tty.is_open());
  // Dead now: nothing more to say, and using it does no harm.
  send(tty, "x");
  tty.configure(line_19200(pc::Parity::Odd));
  tty.set_break(true, 0);
  RxChar c;
  EXPECT_FALSE(tty.receive(wall.now_ns(), &c));
  EXPECT_FALSE(tty.take_failure(&why));
}

TEST(TtyBackendPty, SamePathOpensAgainOnceTheHolderHasLetGo) {
  PtyPeer peer("");
  std::string why;
  {
    TtyBackend first(peer.slave());
    ASSERT_TRUE(first.open(&why)) << why;
    if (::geteuid() != 0) {   // exclusive use does not hold against root
      TtyBackend second(peer.slave());
      EXPECT_FALSE(second.open(&why));
      EXPECT_EQ(why, " Can't open " + peer.slave() + ": Device or resource busy");
    }
  }
  TtyBackend again(peer.slave());
  open_and_start(again, peer);
  expect_echo(again, "dcl\r");
}

TEST(TtyBackendPty, WhatTheDriverHeldComesAtOnceAndCanBeWaitedFor) {
  PtyPeer peer("0123456789abcdefghij");
  TtyBackend tty(peer.slave());
  open_and_start(tty, peer);
  uint64_t next = 0, last = 0;
  EXPECT_FALSE(tty.arrivals(0, &next, &last));   // nothing read yet: it cannot be foreseen
  ASSERT_TRUE(tty.can_wait());
  EXPECT_TRUE(tty.holds_input());
  // The wait ends as soon as the greeting is in, not at its end.
  pc::RealClock clock;
  const uint64_t t0 = clock.now_ns();
  tty.wait(t0, t0 + 5'000'000'000ull);
  EXPECT_LT(clock.now_ns() - t0, 1'000'000'000ull);
  // All twenty in the driver: its count says so.
  const uint64_t end = wall.now_ns() + 5'000'000'000ull;
  while (queued_on(peer.slave()) < 20 && wall.now_ns() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(queued_on(peer.slave()), 20);
  // The twenty came in one character time apart up to the read: all are due at once (the
  // UART keeps what its FIFO cannot take waiting here).
  const uint64_t now = 1'000'000'000;
  RxChar c;
  std::string got;
  while (tty.receive(now, &c)) got.push_back(static_cast<char>(c.value));
  EXPECT_EQ(got, "0123456789abcdefghij");
  EXPECT_FALSE(tty.arrivals(now, &next, &last));
}

// The program's poll of a key and the UART, as the command loop makes it, on a machine whose
// serial port is the pty: it rests until input comes in or the tick count grows, not a few
// microseconds at a time, and sees the far end's answer.
TEST(TtyBackendPty, AnIdleProgramSleepsOnThePortUntilItsInputComes) {
  PtyPeer peer("");
  TtyBackend tty(peer.slave());
  pc::RealClock clock;
  pc::Framebuffer screen;
  pc::Machine machine(clock, screen);
  pc::Uart8250 uart(clock, tty);
  machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);
  const std::pair<uint16_t, uint8_t> setup[] = {
      {0x3FB, 0x83}, {0x3F8, 6}, {0x3F9, 0}, {0x3FB, 0x03}, {0x3FA, 0x07}, {0x3FC, 0x0B}};
  for (const auto& [port, value] : setup) machine.out(port, value);
  peer.start();
  std::string got;
  int polls = 0;
  const uint64_t t0 = clock.now_ns();
  bool sent = false;
  while (clock.now_ns() - t0 < 400'000'000ull && got.empty()) {
    if (!sent && clock.now_ns() - t0 > 200'000'000ull) {
      machine.out(0x3F8, 'a');
      sent = true;
    }
    if (machine.in(0x3FD) & 0x01) {
      got.push_back(static_cast<char>(machine.in(0x3F8)));
      continue;
    }
    machine.key_waiting();
    machine.ticks();
    ++polls;
  }
  EXPECT_EQ(got, "A");
  // 200 ms are under four ticks; short rests one after another would take hundreds of polls.
  EXPECT_LT(polls, 100);
}

TEST(TtyBackendOpen, FailuresSayWhichDeviceAndWhy) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"/dev/tdsview-no-such-port",
       " Can't open /dev/tdsview-no-such-port: No such file or directory"},
      {"/dev/null", " Can't open /dev/null: not a serial device"},
  };
  for (const Case& c : cases) {
    TtyBackend tty(c.path);
    std::string why;
    EXPECT_FALSE(tty.open(&why));
    EXPECT_EQ(why, c.text);
    EXPECT_FALSE(tty.is_open());
  }
}

// --- PARMRK decoding --------------------------------------------------------------------

struct Decoded {
  uint8_t value;
  char flags;   // '-' none, 'P' parity, 'F' framing, 'B' break
};

std::vector<Decoded> decode(const std::vector<std::string>& fragments, bool parity_on) {
  serial::ParmrkDecoder d;
  std::vector<RxChar> out;
  for (const std::string& f : fragments)
    d.feed(reinterpret_cast<const uint8_t*>(f.data()), f.size(), parity_on, &out);
  std::vector<Decoded> v;
  for (const RxChar& c : out)
    v.push_back({c.value, c.line_break ? 'B' : c.parity_error ? 'P' : c.framing_error ? 'F' : '-'});
  return v;
}

bool operator==(const Decoded& a, const Decoded& b) {
  return a.value == b.value && a.flags == b.flags;
}

TEST(ParmrkDecoder, MarksBecomeFlagsHoweverTheStreamIsSplit) {
  struct Case {
    std::string stream;
    bool parity_on;
    std::vector<Decoded> want;
  } cases[] = {
      {"AB", false, {{'A', '-'}, {'B', '-'}}},
      {std::string("\xFF\xFF", 2), false, {{0xFF, '-'}}},
      {std::string("\xFF\x00" "A", 3), true, {{'A', 'P'}}},
      {std::string("\xFF\x00" "A", 3), false, {{'A', 'F'}}},
      {std::string("\xFF\x00\x00", 3), false, {{0, 'B'}}},
      {std::string("x\xFF\xFF\xFF\x00q\x00", 7), true,
       {{'x', '-'}, {0xFF, '-'}, {'q', 'P'}, {0, '-'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stream));
    EXPECT_EQ(decode({c.stream}, c.parity_on), c.want);
    std::vector<std::string> bytes;
    for (char ch : c.stream) bytes.emplace_back(1, ch);
    EXPECT_EQ(decode(bytes, c.parity_on), c.want) << "one byte a read";
    for (size_t cut = 1; cut < c.stream.size(); ++cut)
      EXPECT_EQ(decode({c.stream.substr(0, cut), c.stream.substr(cut)}, c.parity_on), c.want)
          << "cut at " << cut;
  }
}

TEST(ParmrkDecoder, AMarkCutOffIsHeldUntilItsRestArrives) {
  serial::ParmrkDecoder d;
  std::vector<RxChar> out;
  const uint8_t part[] = {'a', 0xFF, 0x00};
  d.feed(part, sizeof part, false, &out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(d.partial());
  const uint8_t rest[] = {'b'};
  d.feed(rest, 1, false, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].value, 'b');
  EXPECT_TRUE(out[1].framing_error);
  EXPECT_FALSE(d.partial());
}

}  // namespace
