// The serial line on a serial server across the network: `rfc2217://HOST:PORT` speaks the
// Telnet COM Port Control Option (RFC 2217: the UART's speed, data size, parity, stop size,
// break, DTR and RTS reach the remote port; its line state notifications give receive
// errors), `tcp://HOST:PORT` is a raw TCP line on which the server's settings stand.
// Both through Debian's libgensio (its telnet(rfc2217) and tcp gensios and the sergensio
// calls), driven from the machine's polls: gensio's event loop does one step per call,
// without threads, so that receive() looks without waiting and wait() rests on the socket.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "line/arrival_queue.h"
#include "line/line_report.h"
#include "pc/serial_backend.h"

struct gensio;
struct gensio_os_funcs;
struct sergensio;

namespace serial {

struct RemoteAddress {
  enum class Kind { Rfc2217, Raw };
  Kind kind = Kind::Rfc2217;
  std::string host;   // a name, an IPv4 address or an IPv6 address (without brackets)
  uint16_t port = 0;
};

// Whether a --port value names a remote line (rfc2217:// or tcp://) rather than a device.
bool is_remote_port(const std::string& port);
// "rfc2217://HOST:PORT", "tcp://HOST:PORT", "tcp://[::1]:PORT"; false with the reason.
bool parse_remote_address(const std::string& text, RemoteAddress* out, std::string* why);

class RemoteBackend final : public pc::SerialBackend {
 public:
  // How long opening may take: resolving, connecting and, for RFC 2217, the Telnet
  // negotiation (a server that speaks no Telnet leaves it waiting about four seconds).
  static constexpr uint64_t kConnectTimeoutNs = 6000000000ull;
  // A failed opening is given again, without a new attempt, for this long after it.
  static constexpr uint64_t kRetryAfterNs = 1000000000ull;

  RemoteBackend(std::string url, const RemoteAddress& address);
  ~RemoteBackend() override;
  RemoteBackend(const RemoteBackend&) = delete;
  RemoteBackend& operator=(const RemoteBackend&) = delete;

  // While a connection is being made, `keep_waiting` is asked every few milliseconds: the
  // program's window takes its events meanwhile, and false (a key was pressed) stops the
  // attempt. Without it the attempt waits its time out.
  void while_connecting(std::function<bool()> keep_waiting) { keep_waiting_ = std::move(keep_waiting); }
  static constexpr uint64_t kConnectStepNs = 5000000ull;

  bool open(std::string* why) override;
  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override;
  void set_modem(bool dtr, bool rts) override;
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool take_failure(std::string* why) override;
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override;
  bool can_wait() const override { return io_ != nullptr; }
  // What has come over the network waits here while the FIFO is full.
  bool holds_input() const override { return true; }
  void wait(uint64_t now_ns, uint64_t until_ns) override;

  bool is_open() const { return io_ != nullptr; }

  // gensio's callbacks, which see only a pointer to this object.
  void on_read(const uint8_t* data, size_t n);
  void on_read_error(int err);
  void on_line_state(unsigned state);
  void on_open_done(int err);
  void on_close_done();

 private:
  std::function<bool()> keep_waiting_;
  // Whether anything arrives from the server in a moment (data it sent since it took the
  // connection included).
  bool server_talked();
  void service(uint64_t timeout_ns);
  void drain();   // every event that is ready, none waited for
  void close_io();
  void fail(const std::string& reason);
  void send_line(const pc::LineSettings& line, bool all);
  void flush_pending();
  void take_fresh(uint64_t now_ns);
  ::sergensio* serial() const;

  LineReport report_;                // the URL, and a loss not yet taken
  RemoteAddress address_;
  gensio_os_funcs* os_ = nullptr;   // the process's default handler, shared
  gensio* io_ = nullptr;
  bool opening_ = false;
  int open_err_ = 0;
  bool closing_ = false;
  int read_err_ = 0;                 // the connection failed in a callback: fail() follows
  pc::LineSettings line_;                // what the UART asks for
  bool line_known_ = false;
  pc::LineSettings told_;                // what the remote port was last told
  std::vector<pc::RxChar> fresh_;        // characters from the network not yet given times
  pc::RxChar next_errors_;               // errors notified for the next character to come
  ArrivalQueue arrived_;
  std::deque<uint8_t> pending_tx_;   // what the socket would not take yet
  std::string refused_;              // the text of the last failed opening
  uint64_t refused_at_ns_ = 0;       // when it failed (steady clock)
};

}  // namespace serial
