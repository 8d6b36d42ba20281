// The TCP end of tdssim.
#include "sim/socket_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "line/host_port.h"

namespace sim {

namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

bool parse_listen_address(const std::string& text, std::string* host, uint16_t* port) {
  if (text.compare(0, 4, "tcp:") != 0) return false;
  serial::HostPort hp;
  if (serial::parse_host_port(text.substr(4), true, &hp) != serial::HostPortFault::kNone)
    return false;
  *host = hp.host;
  *port = hp.port;
  return true;
}

SocketPort::SocketPort(const std::string& host, uint16_t port, uint64_t silent_drop_ns)
    : silent_drop_ns_(silent_drop_ns) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) throw std::runtime_error(host + ": " + gai_strerror(rc));
  std::string why = "no address";
  for (addrinfo* a = found; a && listener_ < 0; a = a->ai_next) {
    const int s = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(s, a->ai_addr, a->ai_addrlen) == 0 && listen(s, 4) == 0) {
      listener_ = s;
    } else {
      why = errno_text("listen on " + (host.empty() ? std::string("127.0.0.1") : host) + ":" + service);
      close(s);
    }
  }
  freeaddrinfo(found);
  if (listener_ < 0) throw std::runtime_error(why);
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  char name[INET6_ADDRSTRLEN] = "?";
  uint16_t bound = port;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len) == 0) {
    if (sa.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&sa);
      inet_ntop(AF_INET, &in->sin_addr, name, sizeof name);
      bound = ntohs(in->sin_port);
    } else if (sa.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sa);
      inet_ntop(AF_INET6, &in6->sin6_addr, name, sizeof name);
      bound = ntohs(in6->sin6_port);
    }
  }
  const std::string shown = sa.ss_family == AF_INET6 ? "[" + std::string(name) + "]" : name;
  address_ = "tcp:" + shown + ":" + std::to_string(bound);
}

SocketPort::~SocketPort() {
  drop_client();
  if (listener_ >= 0) close(listener_);
}

bool SocketPort::drop_client() {
  if (client_ >= 0) close(client_);
  client_ = -1;
  return true;
}

namespace {

std::string peer_name(const sockaddr_storage& sa) {
  char name[INET6_ADDRSTRLEN] = "?";
  if (sa.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&sa);
    inet_ntop(AF_INET, &in->sin_addr, name, sizeof name);
    return std::string(name) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (sa.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    inet_ntop(AF_INET6, &in6->sin6_addr, name, sizeof name);
    return "[" + std::string(name) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return name;
}

// Whether the peer of a connection has closed it.
bool gone(int fd) {
  struct pollfd p {fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

bool SocketPort::take_reopened() {
  bool opened = false;
  for (;;) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    const int c = accept4(listener_, reinterpret_cast<sockaddr*>(&sa), &len,
                          SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) break;
    if (client_ >= 0 && gone(client_)) drop_client();   // closed, not yet read to its end
    if (client_ >= 0 && !client_spoke_ && monotonic_ns() - client_since_ns_ >= silent_drop_ns_) {
      if (notice_)
        notice_("connection from " + client_name_ + " dropped: it sent nothing for " +
                std::to_string(silent_drop_ns_ / 1000000) + " ms");
      drop_client();
    }
    if (client_ >= 0) {
      // One viewer at a time: the one being served keeps the line.
      close(c);
      if (notice_) notice_("connection from " + peer_name(sa) + " refused: a viewer is being served");
      continue;
    }
    const int on = 1;   // the instrument's characters go out as they are due
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = c;
    client_since_ns_ = monotonic_ns();
    client_spoke_ = false;
    client_name_ = peer_name(sa);
    opened = true;
  }
  return opened;
}

bool SocketPort::read(std::vector<PortInput>* out, std::string*) {
  uint8_t buf[512];
  const size_t had = out->size();
  while (client_ >= 0 && out->size() - had < kMaxReadAtOnce) {
    const ssize_t n = ::recv(client_, buf, sizeof buf, 0);
    if (n > 0) {
      client_spoke_ = true;
      for (ssize_t i = 0; i < n; ++i) out->push_back(PortInput{PortInput::Byte, buf[i]});
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    drop_client();   // the viewer went away (or its connection broke): wait for the next
  }
  return true;
}

long SocketPort::write(const uint8_t* data, size_t n, std::string*) {
  if (client_ < 0) return static_cast<long>(n);   // nobody there: the characters are lost
  const ssize_t w = ::send(client_, data, n, MSG_NOSIGNAL);
  if (w >= 0) return w;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  drop_client();
  return static_cast<long>(n);
}

}  // namespace sim
