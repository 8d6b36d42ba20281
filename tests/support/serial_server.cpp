// ser2net for the tests, and the delaying relay.
#include "support/serial_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_net {

namespace {

using Steady = std::chrono::steady_clock;

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

int listen_on_loopback(uint16_t* port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

}  // namespace

uint16_t free_loopback_port() {
  uint16_t port = 0;
  const int s = listen_on_loopback(&port);
  if (s >= 0) close(s);
  return port;
}

namespace {

// The inode of the socket that listens on 127.0.0.1:port (as /proc/net/tcp tells); empty
// when none does.
std::string listener_inode(uint16_t port) {
  std::ifstream f("/proc/net/tcp");
  std::string line;
  char want[16];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
        inode;
    if (local == want && state == "0A") return inode;   // TCP_LISTEN
  }
  return "";
}

// Whether process `pid` holds the socket with that inode.
bool holds_socket(pid_t pid, const std::string& inode) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(fds.c_str());
  if (d == nullptr) return false;
  const std::string want = "socket:[" + inode + "]";
  bool found = false;
  while (dirent* e = readdir(d)) {
    char to[64];
    const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), to, sizeof to - 1);
    if (n > 0 && std::string(to, size_t(n)) == want) found = true;
  }
  closedir(d);
  return found;
}

}  // namespace

bool listening(uint16_t port) { return !listener_inode(port).empty(); }

bool Ser2net::start(const std::string& dir, const std::string& device, Mode mode,
                    std::string* why, uint16_t port) {
  if (access(kBinary, X_OK) != 0) {
    *why = std::string(kBinary) + " is not installed (Debian's ser2net package)";
    return false;
  }
  mode_ = mode;
  // A free port is free only until someone takes it: another test on the machine may bind
  // it between our look and ser2net's bind. Then the listener is not ser2net's, and a
  // viewer would reach someone else's instrument: try another port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = port != 0 ? port : free_loopback_port();
    const std::string conf = dir + "/ser2net.yaml";
    {
      std::ofstream f(conf);
      f << "connection: &tdssim\n"
        << "  accepter: " << (mode == Mode::Rfc2217 ? "telnet(rfc2217),tcp(nodelay)" : "tcp(nodelay)")
        << ",127.0.0.1," << port_ << "\n"
        << "  connector: serialdev," << device << ",19200n81,local\n"
        << "  options:\n"
        << "    kickolduser: true\n";
    }
    testing_proc::Options o;
    o.timeout_s = 3600;
    proc_ = std::make_unique<testing_proc::Background>(
        std::vector<std::string>{kBinary, "-n", "-u", "-c", conf, "-P", dir + "/ser2net.pid"}, o);
    const auto deadline = Steady::now() + std::chrono::seconds(20);
    std::string inode;
    while ((inode = listener_inode(port_)).empty() || !holds_socket(proc_->pid(), inode)) {
      if (!inode.empty() && Steady::now() > deadline - std::chrono::seconds(15)) break;  // not ours
      if (Steady::now() > deadline) {
        *why = "ser2net does not listen on port " + std::to_string(port_);
        return false;
      }
      usleep(20000);
    }
    if (!inode.empty() && holds_socket(proc_->pid(), inode)) return true;
    stop();
    if (port != 0) break;
  }
  *why = "another program listens on port " + std::to_string(port_);
  return false;
}

void Ser2net::stop() {
  if (proc_) proc_->stop();
  proc_.reset();
}

std::string Ser2net::url() const {
  return std::string(mode_ == Mode::Rfc2217 ? "rfc2217://" : "tcp://") + "127.0.0.1:" +
         std::to_string(port_);
}

DelayRelay::DelayRelay(uint16_t target, std::chrono::milliseconds delay)
    : target_(target), delay_(delay) {
  listener_ = listen_on_loopback(&port_);
  if (listener_ < 0 || pipe(wake_) != 0) throw std::runtime_error("relay: cannot listen");
  thread_ = std::thread([this] { run(); });
}

DelayRelay::~DelayRelay() {
  if (write(wake_[1], "x", 1) < 0) {
  }
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void DelayRelay::run() {
  struct Piece {
    Steady::time_point due;
    std::vector<uint8_t> bytes;
  };
  int ends[2] = {-1, -1};            // the client, the server
  std::deque<Piece> toward[2];       // data due at ends[i]
  auto drop = [&] {
    for (int& e : ends) {
      if (e >= 0) close(e);
      e = -1;
    }
    toward[0].clear();
    toward[1].clear();
  };
  for (;;) {
    int timeout_ms = 1000;
    for (const auto& q : toward)
      if (!q.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            q.front().due - Steady::now());
        timeout_ms = std::min<int>(timeout_ms, std::max<int>(0, int(left.count()) + 1));
      }
    pollfd p[4] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {ends[0], POLLIN, 0},
                   {ends[1], POLLIN, 0}};
    poll(p, 4, timeout_ms);
    if (p[0].revents & POLLIN) break;
    if (p[1].revents & POLLIN) {
      const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        drop();
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(target_);
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
          const int on = 1;
          setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          ends[0] = c;
          ends[1] = s;
        } else {
          close(c);
          if (s >= 0) close(s);
        }
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i] < 0 || !(p[2 + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      uint8_t buf[4096];
      const ssize_t n = recv(ends[i], buf, sizeof buf, 0);
      if (n <= 0) {
        drop();
        break;
      }
      toward[1 - i].push_back(Piece{Steady::now() + delay_, std::vector<uint8_t>(buf, buf + n)});
    }
    for (int i = 0; i < 2; ++i) {
      while (ends[i] >= 0 && !toward[i].empty() && toward[i].front().due <= Steady::now()) {
        const std::vector<uint8_t>& b = toward[i].front().bytes;
        if (send(ends[i], b.data(), b.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(b.size())) {
          drop();
          break;
        }
        toward[i].pop_front();
      }
    }
  }
  drop();
}

}  // namespace testing_net
