// The built tdssim as a second process on a pty: the test opens the slave side as the viewer
// would and talks to it in real time.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "sim/replies.h"
#include "sim/scenario.h"
#include "sim/signals.h"

namespace {

using Clock = std::chrono::steady_clock;

// tdssim in the background on a pty of its own, its path printed; stopped with SIGTERM at
// the end, which must end it cleanly.
using Tdssim = reliability::SimOnPty;

// The slave side, opened and set up as the viewer's tty back end does.
class ViewerPort {
 public:
  explicit ViewerPort(const std::string& path, speed_t speed = B19200) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("open " + path);
    set_speed(speed);
  }
  ~ViewerPort() { close(fd_); }
  ViewerPort(const ViewerPort&) = delete;
  ViewerPort& operator=(const ViewerPort&) = delete;

  void set_speed(speed_t speed) {
    struct termios t {};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
  }

  void send(const std::string& s) {
    ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }

  // Reads until `n` bytes (or a byte `end`) have come or `ms` have passed.
  std::string read(size_t n, int ms, int end = -1) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n && Clock::now() < deadline) {
      struct pollfd p {fd_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - got.size()));
      if (r > 0) got.append(buf, static_cast<size_t>(r));
      if (end >= 0 && !got.empty() && got.back() == static_cast<char>(end)) break;
    }
    return got;
  }

 private:
  int fd_ = -1;
};

const std::string kWakeup = std::string("DCL") + '\0' + "\r";

std::string temp_log() {
  char name[] = "/tmp/tdssim_log_XXXXXX";
  int fd = mkstemp(name);
  close(fd);
  return name;
}

std::vector<std::string> log_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(Tdssim, WakesUpOnOpeningAnswersAndSendsTheLoggedRecord) {
  const std::string log = temp_log();
  Tdssim sim({"--log", log, "seed=7", "ch1.noise=0.02"});
  ASSERT_EQ(sim.pty().compare(0, 5, "/dev/"), 0) << sim.pty();
  ViewerPort port(sim.pty());

  EXPECT_EQ(port.read(kWakeup.size(), 1000), kWakeup);
  port.send("SEL?\r");
  EXPECT_EQ(port.read(200, 1000, '\r'),
            ":SELECT:CH1 1;CH2 1;CH3 1;CH4 1;MATH 0;REFA 0;REFB 0;REFC 0;REFD 0\r");

  port.send("DAT:SOU CH1\r");
  auto start = Clock::now();
  port.send("CURV?\r");
  std::string block = port.read(2514, 5000);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_EQ(block.size(), 2514u);
  EXPECT_EQ(block.substr(0, 13), ":CURVE #42500");
  EXPECT_EQ(block.back(), '\r');
  EXPECT_GE(seconds, 2514 * 10 / 19200.0 - 0.01);  // ten bit times a byte, as on the line

  // The log holds the record sent, and the generator makes it again from the scenario.
  std::vector<std::string> lines = log_lines(log);
  ASSERT_EQ(lines.size(), 1u);
  // "CH1 <acquisition> <samples>": the running instrument's acquisition at the moment.
  ASSERT_EQ(lines[0].substr(0, 4), "CH1 ");
  const size_t blank = lines[0].find(' ', 4);
  ASSERT_NE(blank, std::string::npos);
  const uint64_t acquisition = std::stoull(lines[0].substr(4, blank - 4));
  ASSERT_EQ(lines[0].size(), blank + 1 + 5000u);
  sim::Scenario s;
  sim::apply_override(s, "seed=7");
  sim::apply_override(s, "ch1.noise=0.02");
  sim::Record again = sim::SignalGenerator(s).record(0, acquisition);
  for (size_t i = 0; i < sim::kRecordLength; ++i) {
    auto logged = static_cast<int8_t>(std::stoul(lines[0].substr(blank + 1 + 2 * i, 2), nullptr, 16));
    ASSERT_EQ(static_cast<int8_t>(block[13 + i]), logged) << i;
    ASSERT_EQ(logged, again[i]) << i;
  }
  EXPECT_EQ(sim.stop().exit_code, 0);  // SIGTERM ends it cleanly
  std::remove(log.c_str());
}

TEST(Tdssim, EveryOpeningIsAWakeUp) {
  Tdssim sim({});
  for (int i = 0; i < 2; ++i) {
    ViewerPort port(sim.pty());
    EXPECT_EQ(port.read(kWakeup.size(), 1000), kWakeup) << "opening " << i;
  }
}

TEST(Tdssim, AViewerAtTheWrongBaudRateGetsNoAnswer) {
  Tdssim sim({"line.baud=9600"});
  ViewerPort port(sim.pty(), B19200);
  port.read(100, 300);  // whatever the wake-up became at 19200
  port.send("SEL?\r");
  std::string wrong = port.read(200, 300, '\r');
  EXPECT_EQ(wrong.find("SELECT"), std::string::npos) << wrong;

  port.set_speed(B9600);
  port.send("\r");  // ends the junk line the instrument made of the query
  port.send("TRIG:MAI:LEV?\r");
  EXPECT_EQ(port.read(200, 1000, '\r'), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");
}

// A pty pair stands for the null-modem cable: tdssim takes the slave as its serial device,
// the test is the viewer on the master side.
TEST(Tdssim, ServesASerialDeviceAndFollowsItsOwnBaudRate) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);  // tdssim opens it by name
  fcntl(master, F_SETFL, O_NONBLOCK);
  Tdssim sim({"--port", name});
  auto read_line = [&](int ms) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline && (got.empty() || got.back() != '\r')) {
      struct pollfd p {master, POLLIN, 0};
      char c;
      if (poll(&p, 1, 10) > 0 && ::read(master, &c, 1) == 1) got.push_back(c);
    }
    return got;
  };
  auto speed_of_device = [&] {
    struct termios t {};
    tcgetattr(master, &t);
    return cfgetospeed(&t);
  };
  ASSERT_EQ(sim.pty(), name);  // printed once the device is set up
  EXPECT_EQ(speed_of_device(), B19200);
  ASSERT_EQ(::write(master, "TRIG:MAI:LEV?\r", 14), 14);
  EXPECT_EQ(read_line(1000), ":TRIGGER:MAIN:LEVEL 2.0E-1\r");

  ASSERT_EQ(::write(master, "RS232:BAUD 9600\r", 16), 16);
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (speed_of_device() != B9600 && Clock::now() < deadline) usleep(10000);
  EXPECT_EQ(speed_of_device(), B9600);
  ASSERT_EQ(::write(master, "RS232:BAUD?\r", 12), 12);
  EXPECT_EQ(read_line(1000), ":RS232:BAUD 9600\r");
  EXPECT_EQ(sim.stop().exit_code, 0);
  close(master);
}

TEST(Tdssim, TheDefaultScenarioFileWritesOutTheDefaults) {
  sim::Scenario file =
      sim::load_scenario_file(std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/default.scn");
  sim::Scenario built;
  const sim::NumberStyle n;
  for (size_t ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(sim::render(sim::channel_reply(file, ch, n)), sim::render(sim::channel_reply(built, ch, n)));
    EXPECT_EQ(sim::SignalGenerator(file).record(ch, 3), sim::SignalGenerator(built).record(ch, 3)) << ch;
  }
  EXPECT_EQ(sim::render(sim::select_reply(file)), sim::render(sim::select_reply(built)));
  EXPECT_EQ(sim::render(sim::trigger_reply(file, n)), sim::render(sim::trigger_reply(built, n)));
  EXPECT_EQ(sim::render(sim::horizontal_reply(file, n)), sim::render(sim::horizontal_reply(built, n)));
  EXPECT_EQ(file.line(), built.line());
  EXPECT_EQ(file.terminator, built.terminator);
  EXPECT_EQ(file.accepted_line_ends, built.accepted_line_ends);
  EXPECT_EQ(file.reply_delay_ms, built.reply_delay_ms);
  EXPECT_EQ(file.firmware, built.firmware);
  EXPECT_EQ(file.seed, built.seed);
}

TEST(Tdssim, ChecksScenarioFilesAndRejectsBadKeys) {
  auto run = [](const std::vector<std::string>& args) { return testing_proc::run_sim(args).exit_code; };
  const std::string dir = std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int files = 0;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < 5 || name.substr(name.size() - 4) != ".scn") continue;
    ++files;
    EXPECT_EQ(run({"--check", "--scenario", dir + "/" + name}), 0) << name;
  }
  closedir(d);
  EXPECT_GE(files, 1);
  EXPECT_EQ(run({"--check", "ch5.scale=1"}), 64);
  EXPECT_EQ(run({"--check", "ch1.scale=fast"}), 64);
  EXPECT_EQ(run({"--check", "--scenario", "/nonexistent.scn"}), 64);
  EXPECT_EQ(run({"--frobnicate"}), 64);
}

}  // namespace
