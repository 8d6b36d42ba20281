// tdssim against recordings and clients that a real bench produces or a hostile peer sends:
// a recording whose answers came in pieces across the recording's events, a recording cut
// inside its last line, and on --listen a client that floods, one that asks without
// reading, and a second connection while a viewer reads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reliability_viewer.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/sent_blocks.h"
#include "support/sent_log.h"

namespace {

using testing_records::read_text_file;
using testing_records::sorted_names;

// The CSV files in dir, each without its read_at line (the time of the read) and its
// setup_file line (a name made of that time).
std::vector<std::string> records_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& n : sorted_names(dir)) {
    if (n.size() < 8 || n.compare(n.size() - 4, 4, ".csv") != 0 ||
        n.compare(n.size() - 8, 3, "-CH") != 0)
      continue;   // the channels' own files, not the read's
    std::istringstream in(read_text_file(dir + "/" + n));
    std::string line, text;
    while (std::getline(in, line))
      if (line.rfind("# read_at,", 0) != 0 && line.rfind("# setup_file,", 0) != 0)
        text += line + "\n";
    out.push_back(text);
  }
  return out;
}

// The recording with each received line cut in two, the second half written after the
// next command the viewer sent when there is one: answers that came in pieces, the tail
// of one after the next question went out, as a slow or buffered line delivers them.
std::string split_answers(const std::string& recording) {
  static const std::regex token(R"((?:\\[pfo])*(?:\\x[0-9A-Fa-f]{2}|\\.|.))");
  std::istringstream in(recording);
  std::string line, out, held;
  while (std::getline(in, line)) {
    const size_t a = line.find(' ');
    const std::string kind = a == std::string::npos ? "" : line.substr(a + 1, 2);
    if (kind == "rx" && line.size() > a + 4) {
      out += held;
      held.clear();
      const std::string text = line.substr(a + 4);
      std::vector<std::string> t;
      for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it)
        t.push_back(it->str());
      std::string first, second;
      for (size_t i = 0; i < t.size(); ++i) (i < t.size() / 2 ? first : second) += t[i];
      out += line.substr(0, a) + " rx " + first + "\n";
      if (!second.empty()) held = line.substr(0, a) + " rx " + second + "\n";
      continue;
    }
    out += line + "\n";
    if (kind == "tx") {
      out += held;
      held.clear();
    }
  }
  return out + held;
}

// Waits until tdssim's standard error (a file) holds `text`, for at most timeout_s.
bool wait_for_text(const std::string& file, const std::string& text, double timeout_s = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (std::chrono::steady_clock::now() < end) {
    if (read_text_file(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(SimHostilePeers, ARecordingWhoseAnswersCameInPiecesReplaysTheSameRecords) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("session.rec");
  const auto first = testing_proc::run_virtual(
      {"--sim", "--record", rec, "--save", dir.file("a"), "--keys", "idle 0 idle ESC"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string split = dir.file("split.rec");
  std::ofstream(split) << split_answers(read_text_file(rec));
  // The wake-up answer itself in two pieces with an event between.
  ASSERT_NE(read_text_file(split).find(" rx DC\n"), std::string::npos);

  testing_proc::Options o = reliability::quiet_env();
  o.err_file = dir.file("sim.err");
  testing_proc::SimOnPty sim({"--replay", split}, o);
  ASSERT_FALSE(sim.port().empty());
  const auto second = reliability::run_headless(
      {"--port", sim.port(), "--save", dir.file("b"), "--keys", "idle 0 idle ESC"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  const std::vector<std::string> a = records_in(dir.file("a")), b = records_in(dir.file("b"));
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a, b);
  sim.stop();
  EXPECT_EQ(read_text_file(dir.file("sim.err")), "");
}

// Cut inside an escape of its last line, as a full disk or `head -c` leaves it: replayed up
// to the cut, and tdssim says where.
TEST(SimHostilePeers, ACutRecordingReplaysUpToItsCut) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("session.rec");
  const auto first = testing_proc::run_virtual(
      {"--sim", "--record", rec, "--save", dir.file("a"), "--keys", "idle 5 idle 6 idle ESC"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::string text = read_text_file(rec);
  const size_t last = text.rfind("\\x");   // in CH2's block, the last line
  ASSERT_NE(last, std::string::npos);
  text.resize(last + 3);
  const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
  std::ofstream(dir.file("cut.rec")) << text;

  testing_proc::Options o = reliability::quiet_env();
  o.err_file = dir.file("sim.err");
  testing_proc::SimOnPty sim({"--replay", dir.file("cut.rec")}, o);
  ASSERT_FALSE(sim.port().empty()) << read_text_file(dir.file("sim.err"));
  EXPECT_NE(read_text_file(dir.file("sim.err"))
                .find("cut.rec:" + std::to_string(lines) + ": the recording ends inside this line"),
            std::string::npos)
      << read_text_file(dir.file("sim.err"));
  const auto second = reliability::run_headless(
      {"--port", sim.port(), "--save", dir.file("b"), "--keys", "idle 5 idle ESC"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  const std::vector<std::string> a = records_in(dir.file("a")), b = records_in(dir.file("b"));
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0], b[0]);
}

// A file tdssim cannot use: its name and the reason on one line, no usage text.
TEST(SimHostilePeers, FileErrorsNameTheFileAndTheReason) {
  testing_pc::ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  const struct {
    const char* option;
    std::string path;
    const char* reason;
  } cases[] = {
      {"--replay", dir.file("missing.rec"), "No such file or directory"},
      {"--replay", dir.file("fifo"), "not a regular file"},
      {"--replay", dir.file("loop"), "Too many levels of symbolic links"},
      {"--scenario", dir.file("fifo"), "not a regular file"},
      {"--open", dir.file("loop"), "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    const auto r = testing_proc::run_sim({c.option, c.path, "--check"}, 30);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.err, "tdssim: " + c.path + ": " + c.reason + "\n");
  }
}

// A TCP connection to tdssim --listen.
class Client {
 public:
  explicit Client(const std::string& address) {
    const size_t colon = address.rfind(':');
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(std::stoi(address.substr(colon + 1))));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  // Sends `text` again and again (every pause_ms) until the peer closes or `limit` bytes
  // went out; the bytes sent.
  size_t send_repeatedly(const std::string& text, size_t limit, int pause_ms = 0) {
    size_t sent = 0;
    while (sent < limit) {
      if (pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      const ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (n > 0) {
        sent += size_t(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN) break;   // closed by the peer
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      if (p.revents & (POLLERR | POLLHUP)) break;
    }
    return sent;
  }
  // Whether the peer closes the connection (reading what it sends) within timeout_s.
  bool closed_by_peer(double timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
      if (n < 0) {
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, 100);
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

struct Listening {
  testing_pc::ScratchDir dir;
  std::string log = dir.file("sent.log"), err = dir.file("sim.err");
  std::unique_ptr<testing_proc::Background> sim;
  std::string address;
  Listening() {
    testing_proc::Options o = reliability::quiet_env();
    o.err_file = err;
    sim = testing_proc::start_sim({"--listen", "tcp:0", "--log", log}, o);
    address = sim->read_line();
  }
  // A viewer reads CH1 over the line at once: the record is the one sent (the last block
  // in the log; a client before may have had blocks it never read).
  void viewer_reads(const std::string& saved) {
    const size_t before = testing_records::read_sent_log(log).size();
    const auto r = reliability::run_headless(
        {"--port", "tcp://" + address.substr(4), "--save", saved, "--keys", "idle 5 idle ESC"}, 120);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto sent = testing_records::read_sent_log(log);
    ASSERT_EQ(sent.size(), before + 1);
    sent.erase(sent.begin(), sent.begin() + long(before));
    EXPECT_EQ(testing_records::records_differing(saved, sent), 0);
  }
};

TEST(SimHostilePeers, ListensOnTheLoopbackAddressUnlessTold) {
  Listening l;
  EXPECT_EQ(l.address.rfind("tcp:127.0.0.1:", 0), 0u) << l.address;
}

// A client that sends 20 MB, and one that asks for blocks without reading them: each is
// dropped with a line on stderr, and the next viewer is served at once.
TEST(SimHostilePeers, FloodingAndNonReadingClientsAreDroppedAndTheNextViewerServed) {
  const struct {
    const char* name;
    std::string text;
    int pause_ms;
    const char* said;
  } clients[] = {
      {"flood", std::string(4096, 'x'), 0, "faster than the line carries"},
      // Slower than the line: only the answers pile up.
      {"no read", "CURV?\r", 20, "asks without reading the answers"},
  };
  for (const auto& c : clients) {
    SCOPED_TRACE(c.name);
    Listening l;
    ASSERT_FALSE(l.address.empty());
    {
      Client client(l.address);
      ASSERT_TRUE(client.connected());
      const size_t sent = client.send_repeatedly(c.text, 20u << 20, c.pause_ms);
      EXPECT_LT(sent, 20u << 20);   // the connection was closed long before
      EXPECT_TRUE(wait_for_text(l.err, c.said)) << read_text_file(l.err);
    }
    l.viewer_reads(l.dir.file("saved"));
  }
}

TEST(SimHostilePeers, ASecondConnectionIsRefusedWhileAViewerReads) {
  Listening l;
  ASSERT_FALSE(l.address.empty());
  const std::string saved = l.dir.file("saved");
  std::thread second([&] {
    // Once the viewer is reading (tdssim has begun a block for it).
    ASSERT_TRUE(wait_for_text(l.log, "CH1 "));
    Client c(l.address);
    EXPECT_TRUE(c.closed_by_peer(30));
  });
  // CH1's block takes 1.3 s: the second client comes while it is on its way.
  l.viewer_reads(saved);
  second.join();
  EXPECT_NE(read_text_file(l.err).find("refused: a viewer is being served"), std::string::npos)
      << read_text_file(l.err);
}

// A client that connects and never speaks does not hold the only slot for ever: once it has
// been silent for --silent-drop, the next connection takes its place, with a line on stderr.
TEST(SimHostilePeers, AClientThatSendsNothingGivesWayToTheNext) {
  testing_pc::ScratchDir dir;
  testing_proc::Options o = reliability::quiet_env();
  o.err_file = dir.file("sim.err");
  const auto sim = testing_proc::start_sim({"--listen", "tcp:0", "--silent-drop", "0.5"}, o);
  const std::string address = sim->read_line();
  Client silent(address);
  ASSERT_TRUE(silent.connected());
  // The viewer's tries are refused until the silent one has had its half second.
  const auto r = reliability::run_headless(
      {"--port", "tcp://" + address.substr(4), "--keys", "idle 5 idle ESC"}, 120);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(silent.closed_by_peer(30));
  EXPECT_NE(read_text_file(dir.file("sim.err")).find("dropped: it sent nothing for 500 ms"),
            std::string::npos)
      << read_text_file(dir.file("sim.err"));
}

}  // namespace
