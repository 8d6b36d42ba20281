// The real serial server of the remote line tests: Debian's ser2net, started on a free
// loopback port with a configuration file the test writes, in front of tdssim's pty; and
// a relay that delays everything crossing it, for a line across a slow network.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/process.h"

namespace testing_net {

// A TCP port on loopback that nothing uses now (bound and let go again).
uint16_t free_loopback_port();
// Whether something listens on 127.0.0.1:port, as the kernel tells (without connecting,
// which a serial server would take for a client).
bool listening(uint16_t port);

class Ser2net {
 public:
  static constexpr const char* kBinary = "/usr/sbin/ser2net";
  enum class Mode { Rfc2217, Raw };
  ~Ser2net() { stop(); }

  // Serves `device` at 19200 8N1 on `port` (0: a free one) of 127.0.0.1, once it listens;
  // false with the reason. The configuration file goes into `dir`.
  bool start(const std::string& dir, const std::string& device, Mode mode, std::string* why,
             uint16_t port = 0);
  void stop();
  uint16_t port() const { return port_; }
  // The viewer's --port for it: rfc2217://127.0.0.1:PORT or tcp://127.0.0.1:PORT.
  std::string url() const;

 private:
  std::unique_ptr<testing_proc::Background> proc_;
  Mode mode_ = Mode::Rfc2217;
  uint16_t port_ = 0;
};

// Forwards the connections made to port() to 127.0.0.1:target, holding every piece of data
// back `delay` in each direction. One connection at a time.
class DelayRelay {
 public:
  DelayRelay(uint16_t target, std::chrono::milliseconds delay);
  ~DelayRelay();
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;
  uint16_t port() const { return port_; }

 private:
  void run();
  uint16_t target_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace testing_net
