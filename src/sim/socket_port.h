// tdssim served over TCP (`tdssim --listen tcp:PORT`): a raw TCP line, as a serial server in
// raw mode gives it, so that a remote demonstration needs no serial server. One viewer at a
// time: a connection that comes while one is served is refused (closed at once), so that it
// never cuts the one being served, unless the one served has sent nothing at all for
// `silent_drop_ns` since it connected (a port scanner or a client that never speaks would
// otherwise hold the only slot for ever): that one is dropped for the new one. It listens on
// the loopback address unless told a host.
// The connection's opening stands
// for the break (a raw line carries none), and bytes are bytes: the viewer's line settings
// are taken to be the instrument's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/viewer_port.h"

namespace sim {

class SocketPort final : public ViewerPort {
 public:
  // Listens on host (empty: the loopback address) and port (0: a free one). Throws
  // std::runtime_error when it cannot.
  static constexpr uint64_t kSilentDropNs = 10000000000ULL;
  SocketPort(const std::string& host, uint16_t port, uint64_t silent_drop_ns = kSilentDropNs);
  ~SocketPort() override;
  SocketPort(const SocketPort&) = delete;
  SocketPort& operator=(const SocketPort&) = delete;

  // Where it listens, as "tcp:127.0.0.1:40123".
  const std::string& address() const { return address_; }
  int fd() const override { return client_; }
  int notify_fd() const override { return listener_; }
  bool take_reopened() override;
  bool connected() override { return client_ >= 0; }
  bool opening_is_break() const override { return true; }
  pc::LineSettings peer_line(const pc::LineSettings& own) override { return own; }
  bool read(std::vector<PortInput>* out, std::string* why) override;
  long write(const uint8_t* data, size_t n, std::string* why) override;
  bool drop_client() override;
  // Told of each connection refused, as "connection from ADDRESS refused: ...".
  void on_notice(std::function<void(const std::string&)> f) { notice_ = std::move(f); }

 private:
  std::function<void(const std::string&)> notice_;
  int listener_ = -1;
  int client_ = -1;
  uint64_t silent_drop_ns_;
  uint64_t client_since_ns_ = 0;   // when the one served connected
  bool client_spoke_ = false;      // whether it has sent anything since
  std::string client_name_;
  std::string address_;
};

// "tcp:PORT" or "tcp:HOST:PORT" (HOST may be [IPv6]); false when it is neither.
bool parse_listen_address(const std::string& text, std::string* host, uint16_t* port);

}  // namespace sim
