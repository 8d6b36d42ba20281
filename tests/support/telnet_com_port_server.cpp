// The test's RFC 2217 server.
#include "support/telnet_com_port_server.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_net {

namespace {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
constexpr uint8_t kNotifyLineState = 106;   // server to client: 100 + 6

bool agreed(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

}  // namespace

TelnetComPortServer::TelnetComPortServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || pipe(wake_) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { run(); });
}

TelnetComPortServer::~TelnetComPortServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (write(wake_[1], "x", 1) < 0) {
  }
  thread_.join();
  if (client_ >= 0) close(client_);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void TelnetComPortServer::run() {
  for (;;) {
    pollfd p[3] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {-1, POLLIN, 0}};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      p[2].fd = client_;
    }
    if (poll(p, 3, 1000) <= 0) continue;
    if (p[0].revents & POLLIN) {
      char c;
      if (read(wake_[0], &c, 1) < 0) {
      }
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (p[1].revents & POLLIN) {
      const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        if (client_ >= 0) close(client_);
        client_ = c;
        state_ = State::Data;
        ++connections_;
      }
    }
    if (client_ >= 0 && (p[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      uint8_t buf[512];
      const ssize_t n = recv(client_, buf, sizeof buf, 0);
      if (n <= 0) {
        close(client_);
        client_ = -1;
      } else {
        for (ssize_t i = 0; i < n; ++i) take(buf[i]);
      }
    }
  }
}

// Sends all of `bytes`, or takes the client as gone: the server's own thread sends too (its
// answers), and a thread must not throw.
void TelnetComPortServer::send_raw(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (client_ >= 0 && sent < bytes.size()) {
    const ssize_t n = send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      // The viewer went away (a test ending) or its connection broke: that client is done.
      close(client_);
      client_ = -1;
    }
  }
}

void TelnetComPortServer::answer_option(uint8_t verb, uint8_t option) {
  if (verb == WILL) send_raw({IAC, uint8_t(agreed(option) ? DO : DONT), option});
  if (verb == DO) send_raw({IAC, uint8_t(agreed(option) ? WILL : WONT), option});
}

// The Telnet stream: data, IAC IAC (a data 0xFF), IAC verb option, IAC SB ... IAC SE.
void TelnetComPortServer::take(uint8_t b) {
  wire_.push_back(b);
  switch (state_) {
    case State::Data:
      if (b == IAC)
        state_ = State::Iac;
      else
        data_.push_back(b);
      return;
    case State::Iac:
      if (b == IAC) {
        data_.push_back(IAC);
        state_ = State::Data;
      } else if (b >= WILL && b <= DONT) {
        verb_ = b;
        state_ = State::Verb;
      } else if (b == SB) {
        sb_.clear();
        state_ = State::Sb;
      } else {
        state_ = State::Data;   // NOP, AYT and the like
      }
      return;
    case State::Verb:
      answer_option(verb_, b);
      state_ = State::Data;
      return;
    case State::Sb:
      if (b == IAC)
        state_ = State::SbIac;
      else
        sb_.push_back(b);
      return;
    case State::SbIac:
      if (b == IAC) {
        sb_.push_back(IAC);
        state_ = State::Sb;
        return;
      }
      state_ = State::Data;
      if (b != SE || sb_.size() < 2 || sb_[0] != kComPort) return;
      ComPortCommand c;
      c.code = sb_[1];
      c.value.assign(sb_.begin() + 2, sb_.end());
      c.at = std::chrono::steady_clock::now();
      commands_.push_back(c);
      // The server's answer: the same value under the code + 100, doubled where needed.
      std::vector<uint8_t> answer = {IAC, SB, kComPort, uint8_t(c.code + 100)};
      for (uint8_t v : c.value) {
        answer.push_back(v);
        if (v == IAC) answer.push_back(IAC);
      }
      answer.push_back(IAC);
      answer.push_back(SE);
      send_raw(answer);
      return;
  }
}

std::vector<ComPortCommand> TelnetComPortServer::commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

std::vector<uint8_t> TelnetComPortServer::data() {
  std::lock_guard<std::mutex> lock(mutex_);
  return data_;
}

std::vector<uint8_t> TelnetComPortServer::wire() {
  std::lock_guard<std::mutex> lock(mutex_);
  return wire_;
}

int TelnetComPortServer::connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void TelnetComPortServer::send_data(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    out.push_back(b);
    if (b == IAC) out.push_back(IAC);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  send_raw(out);
}

void TelnetComPortServer::send_line_state(uint8_t state) {
  std::lock_guard<std::mutex> lock(mutex_);
  send_raw({IAC, SB, kComPort, kNotifyLineState, state, IAC, SE});
}

void TelnetComPortServer::drop_client() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_ >= 0) shutdown(client_, SHUT_RDWR);   // the server's thread closes it
  }
  if (write(wake_[1], "x", 1) < 0) {
  }
}

}  // namespace testing_net
