// The serial line over the network, through libgensio.
//
// Quirks handled here:
// - gensio reports everything through callbacks from its event loop, which runs only inside
//   gensio_os_funcs_service(); each call does one step. receive() steps until nothing is
//   ready, wait() rests in one step for as long as it may, so the machine's polled model
//   carries over and nothing runs behind its back.
// - A server that speaks no Telnet leaves the telnet gensio waiting for its answer to the
//   COM Port option for about four seconds; the open then succeeds, but every serial call
//   fails GE_NOTSUP. That is what tells "no RFC 2217 here".
// - RFC 2217 reports receive errors as line state notifications apart from the data: an
//   error is given to the next character that comes, a break as a marked zero character,
//   as a tty's driver gives it.
// - Nagle's algorithm would hold the paced command characters back for the server's
//   acknowledgements: TCP_NODELAY (tcp's nodelay option).
#include "line/remote_backend.h"

#include <dlfcn.h>
#include <gensio/gensio.h>
#include <gensio/gensio_os_funcs_public.h>
#include <gensio/sergensio.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "base/shared_library.h"
#include "line/host_port.h"

namespace serial {

namespace {

// libgensio, opened at the first remote line: a run on a local port or the simulated
// instrument never maps it nor what it brings in (a sixth of such a run's memory).
struct GensioLibrary {
  decltype(&::gensio_err_to_str) gensio_err_to_str = nullptr;
  decltype(&::gensio_to_sergensio) gensio_to_sergensio = nullptr;
  decltype(&::gensio_os_funcs_service) gensio_os_funcs_service = nullptr;
  decltype(&::gensio_set_read_callback_enable) gensio_set_read_callback_enable = nullptr;
  decltype(&::gensio_close) gensio_close = nullptr;
  decltype(&::gensio_free) gensio_free = nullptr;
  decltype(&::gensio_default_os_hnd) gensio_default_os_hnd = nullptr;
  decltype(&::str_to_gensio) str_to_gensio = nullptr;
  decltype(&::gensio_open) gensio_open = nullptr;
  decltype(&::sergensio_baud) sergensio_baud = nullptr;
  decltype(&::sergensio_linestate) sergensio_linestate = nullptr;
  decltype(&::sergensio_datasize) sergensio_datasize = nullptr;
  decltype(&::sergensio_parity) sergensio_parity = nullptr;
  decltype(&::sergensio_stopbits) sergensio_stopbits = nullptr;
  decltype(&::sergensio_sbreak) sergensio_sbreak = nullptr;
  decltype(&::sergensio_dtr) sergensio_dtr = nullptr;
  decltype(&::sergensio_rts) sergensio_rts = nullptr;
  decltype(&::gensio_write) gensio_write = nullptr;
  bool loaded = false;
  std::string why;   // why it could not be opened

  GensioLibrary() {
    loaded = lib_.take("gensio_err_to_str", &gensio_err_to_str) &&
             lib_.take("gensio_to_sergensio", &gensio_to_sergensio) &&
             lib_.take("gensio_os_funcs_service", &gensio_os_funcs_service) &&
             lib_.take("gensio_set_read_callback_enable", &gensio_set_read_callback_enable) &&
             lib_.take("gensio_close", &gensio_close) &&
             lib_.take("gensio_free", &gensio_free) &&
             lib_.take("gensio_default_os_hnd", &gensio_default_os_hnd) &&
             lib_.take("str_to_gensio", &str_to_gensio) &&
             lib_.take("gensio_open", &gensio_open) &&
             lib_.take("sergensio_baud", &sergensio_baud) &&
             lib_.take("sergensio_linestate", &sergensio_linestate) &&
             lib_.take("sergensio_datasize", &sergensio_datasize) &&
             lib_.take("sergensio_parity", &sergensio_parity) &&
             lib_.take("sergensio_stopbits", &sergensio_stopbits) &&
             lib_.take("sergensio_sbreak", &sergensio_sbreak) &&
             lib_.take("sergensio_dtr", &sergensio_dtr) &&
             lib_.take("sergensio_rts", &sergensio_rts) &&
             lib_.take("gensio_write", &gensio_write);
    why = lib_.why();
  }

 private:
  base::SharedLibrary lib_{"libgensio.so.4", RTLD_NOW | RTLD_GLOBAL, "libgensio"};
};

const GensioLibrary& gensio_lib() {
  static const GensioLibrary lib;
  return lib;
}

constexpr size_t kMaxPendingTx = 4096;
constexpr size_t kMaxStepsPerDrain = 64;   // events taken in one receive() at most
constexpr uint64_t kCloseTimeoutNs = 500000000;
// How long a server that refused Telnet's COM Port option is given to show that it talks.
constexpr uint64_t kTalkCheckNs = 200000000;
constexpr unsigned kErrorStates = SERGENSIO_LINESTATE_OVERRUN_ERR |
                                  SERGENSIO_LINESTATE_PARITY_ERR |
                                  SERGENSIO_LINESTATE_FRAMING_ERR | SERGENSIO_LINESTATE_BREAK;

const char kRfc2217Scheme[] = "rfc2217://";
const char kRawScheme[] = "tcp://";

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A reason as short as a message line needs it.
std::string error_text(int err) {
  switch (err) {
    case GE_CONNREFUSE: return "connection refused";
    case GE_NAME_ERROR:
    case GE_UNKNOWN_NAME_ERROR:
    case GE_NAME_INVALID:
    case GE_NAME_NET_NOT_UP:
    case GE_NOTFOUND: return "host not found";
    case GE_NAME_SERVER_FAILURE: return "name server failure";
    case GE_REMCLOSE: return "closed by the server";
    case GE_TIMEDOUT: return "timed out";
    case GE_HOSTDOWN: return "host unreachable";
    default: return gensio_lib().gensio_err_to_str(err);
  }
}

unsigned parity_code(pc::Parity p) {
  switch (p) {
    case pc::Parity::Odd: return SERGENSIO_PARITY_ODD;
    case pc::Parity::Even: return SERGENSIO_PARITY_EVEN;
    case pc::Parity::Mark: return SERGENSIO_PARITY_MARK;
    case pc::Parity::Space: return SERGENSIO_PARITY_SPACE;
    default: return SERGENSIO_PARITY_NONE;
  }
}

int event_cb(struct gensio*, void* user_data, int event, int err, unsigned char* buf,
             gensiods* buflen, const char* const*) {
  auto* self = static_cast<RemoteBackend*>(user_data);
  switch (event) {
    case GENSIO_EVENT_READ:
      if (err)
        self->on_read_error(err);
      else
        self->on_read(buf, *buflen);   // all of it taken
      return 0;
    case GENSIO_EVENT_SER_LINESTATE:
      if (buf && buflen && *buflen >= sizeof(unsigned))
        self->on_line_state(*reinterpret_cast<const unsigned*>(buf));
      return 0;
    default:
      return GE_NOTSUP;
  }
}

void open_done_cb(struct gensio*, int err, void* data) {
  static_cast<RemoteBackend*>(data)->on_open_done(err);
}

void close_done_cb(struct gensio*, void* data) {
  static_cast<RemoteBackend*>(data)->on_close_done();
}

}  // namespace

bool is_remote_port(const std::string& port) {
  return starts_with(port, kRfc2217Scheme) || starts_with(port, kRawScheme);
}

bool parse_remote_address(const std::string& text, RemoteAddress* out, std::string* why) {
  RemoteAddress a;
  std::string rest;
  if (starts_with(text, kRfc2217Scheme)) {
    a.kind = RemoteAddress::Kind::Rfc2217;
    rest = text.substr(sizeof kRfc2217Scheme - 1);
  } else if (starts_with(text, kRawScheme)) {
    a.kind = RemoteAddress::Kind::Raw;
    rest = text.substr(sizeof kRawScheme - 1);
  } else {
    *why = "'" + text + "' is not rfc2217://HOST:PORT or tcp://HOST:PORT";
    return false;
  }
  HostPort hp;
  switch (parse_host_port(rest, false, &hp)) {
    case HostPortFault::kNone:
      break;
    case HostPortFault::kNoPort:
      *why = "'" + text + "' names no port";
      return false;
    case HostPortFault::kBadBrackets:
      *why = "bad address '" + text + "'";
      return false;
    case HostPortFault::kBadHost:
      *why = "bad host in '" + text + "'";
      return false;
    case HostPortFault::kBadPort:
      *why = "bad port in '" + text + "'";
      return false;
  }
  if (hp.port == 0) {
    *why = "bad port in '" + text + "'";
    return false;
  }
  a.host = hp.host;
  a.port = hp.port;
  *out = a;
  return true;
}

RemoteBackend::RemoteBackend(std::string url, const RemoteAddress& address)
    : report_(std::move(url)), address_(address) {}

RemoteBackend::~RemoteBackend() {
  close_io();
  // os_ is libgensio's default handler, one for the whole process (the same one for every
  // back end, before and after this one): never freed here.
}

::sergensio* RemoteBackend::serial() const {
  if (!io_ || address_.kind != RemoteAddress::Kind::Rfc2217) return nullptr;
  return gensio_lib().gensio_to_sergensio(io_);
}

void RemoteBackend::service(uint64_t timeout_ns) {
  gensio_time t{static_cast<int64_t>(timeout_ns / 1000000000ull),
                static_cast<int32_t>(timeout_ns % 1000000000ull)};
  gensio_lib().gensio_os_funcs_service(os_, &t);
}

void RemoteBackend::drain() {
  for (size_t i = 0; i < kMaxStepsPerDrain && io_; ++i) {
    gensio_time t{0, 0};
    if (gensio_lib().gensio_os_funcs_service(os_, &t) != 0) break;   // GE_TIMEDOUT: nothing was ready
  }
  if (read_err_) fail(error_text(read_err_));
}

bool RemoteBackend::server_talked() {
  fresh_.clear();
  gensio_lib().gensio_set_read_callback_enable(io_, true);
  const uint64_t until = steady_ns() + kTalkCheckNs;
  for (uint64_t now = steady_ns(); fresh_.empty() && now < until; now = steady_ns())
    service(until - now);
  const bool talked = !fresh_.empty();
  fresh_.clear();
  return talked;
}

void RemoteBackend::on_read(const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    pc::RxChar c = next_errors_;
    next_errors_ = pc::RxChar{};
    c.value = data[i];
    fresh_.push_back(c);
  }
}

void RemoteBackend::on_read_error(int err) {
  if (io_) gensio_lib().gensio_set_read_callback_enable(io_, false);
  if (!read_err_) read_err_ = err;
}

void RemoteBackend::on_line_state(unsigned state) {
  if (state & SERGENSIO_LINESTATE_BREAK) {
    pc::RxChar b;
    b.framing_error = true;
    b.line_break = true;
    fresh_.push_back(b);
  } else if (state & SERGENSIO_LINESTATE_FRAMING_ERR) {
    next_errors_.framing_error = true;
  }
  if (state & SERGENSIO_LINESTATE_PARITY_ERR) next_errors_.parity_error = true;
  if (state & SERGENSIO_LINESTATE_OVERRUN_ERR) next_errors_.overrun = true;
}

void RemoteBackend::on_open_done(int err) {
  opening_ = false;
  open_err_ = err;
}

void RemoteBackend::on_close_done() { closing_ = false; }

void RemoteBackend::close_io() {
  if (!io_) return;
  closing_ = gensio_lib().gensio_close(io_, close_done_cb, this) == 0;
  const uint64_t deadline = steady_ns() + kCloseTimeoutNs;
  for (uint64_t now = steady_ns(); closing_ && now < deadline; now = steady_ns())
    service(deadline - now);
  gensio_lib().gensio_free(io_);
  io_ = nullptr;
  closing_ = false;
}

// What came before the server closed is still handed on, in its time; the loss is told once
// it has all been taken.
void RemoteBackend::fail(const std::string& reason) {
  if (!io_) return;
  close_io();
  report_.lost(reason);
  read_err_ = 0;
  pending_tx_.clear();
}

bool RemoteBackend::open(std::string* why) {
  if (io_) return true;
  // The start-up touches the line and starts its break within moments: one attempt
  // serves both, so a server that keeps the connection waiting holds it up only once.
  if (!refused_.empty() && steady_ns() - refused_at_ns_ < kRetryAfterNs) {
    if (why) *why = refused_;
    return false;
  }
  auto refuse = [&](const std::string& reason) {
    refused_ = report_.cannot_open(reason);
    refused_at_ns_ = steady_ns();
    if (why) *why = refused_;
    return false;
  };
  if (!gensio_lib().loaded) return refuse(gensio_lib().why);
  if (!os_) {
    const int rv = gensio_lib().gensio_default_os_hnd(0, &os_);
    if (rv) {
      os_ = nullptr;
      return refuse(error_text(rv));
    }
  }
  const std::string stack =
      std::string(address_.kind == RemoteAddress::Kind::Rfc2217 ? "telnet(rfc2217)," : "") +
      "tcp(nodelay)," + address_.host + "," + std::to_string(address_.port);
  int rv = gensio_lib().str_to_gensio(stack.c_str(), os_, event_cb, this, &io_);
  if (rv) {
    io_ = nullptr;
    return refuse(error_text(rv));
  }
  opening_ = true;
  open_err_ = 0;
  read_err_ = 0;
  rv = gensio_lib().gensio_open(io_, open_done_cb, this);
  if (rv) {
    gensio_lib().gensio_free(io_);
    io_ = nullptr;
    return refuse(error_text(rv));
  }
  const uint64_t deadline = steady_ns() + kConnectTimeoutNs;
  bool stopped = false;
  for (uint64_t now = steady_ns(); opening_ && now < deadline && !stopped; now = steady_ns()) {
    service(keep_waiting_ ? std::min(deadline - now, kConnectStepNs) : deadline - now);
    stopped = opening_ && keep_waiting_ && !keep_waiting_();
  }
  if (opening_ || open_err_) {
    const int err = opening_ ? GE_TIMEDOUT : open_err_;
    if (stopped) {
      close_io();
      opening_ = false;
      return refuse("connecting stopped by a key");
    }
    if (opening_) {
      close_io();
    } else {
      gensio_lib().gensio_free(io_);
      io_ = nullptr;
    }
    opening_ = false;
    return refuse(err == GE_TIMEDOUT ? "no connection within " +
                                           std::to_string(kConnectTimeoutNs / 1000000000ull) + " s"
                                     : error_text(err));
  }
  if (address_.kind == RemoteAddress::Kind::Rfc2217) {
    // A query of the speed (0) is refused at once where the server did not take the COM
    // Port option; the error notifications are asked for after it.
    struct sergensio* s = serial();
    if (!s || gensio_lib().sergensio_baud(s, 0, nullptr, nullptr) != 0 ||
        gensio_lib().sergensio_linestate(s, kErrorStates) != 0) {
      // A server that sent something is another kind of server; one that has said nothing
      // at all since it took the connection does not answer.
      const bool talked = server_talked();
      close_io();
      return refuse(talked ? "no RFC 2217 (try tcp://)"
                           : "the server takes the connection but does not answer");
    }
  }
  report_.clear();
  refused_.clear();
  fresh_.clear();
  next_errors_ = pc::RxChar{};
  arrived_.clear();
  pending_tx_.clear();
  gensio_lib().gensio_set_read_callback_enable(io_, true);
  if (line_known_) send_line(line_, true);
  return true;
}

// The server's answers are not waited for (no callback, so that nothing stays pending when
// the program ends): what it did not take shows in the traffic, as on a tty that skips a
// setting.
void RemoteBackend::send_line(const pc::LineSettings& line, bool all) {
  struct sergensio* s = serial();
  if (!s) return;   // a raw line: the server's settings stand
  // A zero divisor has no speed to tell; the remote port keeps its own.
  if (line.baud != 0 && (all || line.baud != told_.baud))
    gensio_lib().sergensio_baud(s, line.baud, nullptr, nullptr);
  if (all || line.data_bits != told_.data_bits)
    gensio_lib().sergensio_datasize(s, line.data_bits, nullptr, nullptr);
  if (all || line.parity != told_.parity)
    gensio_lib().sergensio_parity(s, parity_code(line.parity), nullptr, nullptr);
  if (all || line.stop_bits != told_.stop_bits)
    gensio_lib().sergensio_stopbits(s, line.stop_bits, nullptr, nullptr);
  told_ = line;
}

void RemoteBackend::configure(const pc::LineSettings& line) {
  line_ = line;
  line_known_ = true;
  if (io_) send_line(line, false);
}

void RemoteBackend::set_break(bool on, uint64_t) {
  if (struct sergensio* s = serial())
    gensio_lib().sergensio_sbreak(s, on ? SERGENSIO_BREAK_ON : SERGENSIO_BREAK_OFF, nullptr, nullptr);
}

void RemoteBackend::set_modem(bool dtr, bool rts) {
  struct sergensio* s = serial();
  if (!s) return;
  gensio_lib().sergensio_dtr(s, dtr ? SERGENSIO_DTR_ON : SERGENSIO_DTR_OFF, nullptr, nullptr);
  gensio_lib().sergensio_rts(s, rts ? SERGENSIO_RTS_ON : SERGENSIO_RTS_OFF, nullptr, nullptr);
}

void RemoteBackend::flush_pending() {
  while (io_ && !pending_tx_.empty()) {
    uint8_t buf[256];
    const size_t n = std::min(pending_tx_.size(), sizeof buf);
    std::copy_n(pending_tx_.begin(), n, buf);
    gensiods count = 0;
    const int rv = gensio_lib().gensio_write(io_, &count, buf, n, nullptr);
    if (rv) return fail(error_text(rv));
    if (count == 0) return;   // again at the next call
    pending_tx_.erase(pending_tx_.begin(),
                      pending_tx_.begin() + static_cast<std::ptrdiff_t>(std::min<gensiods>(count, n)));
  }
}

void RemoteBackend::transmit(uint8_t byte, uint64_t) {
  if (!io_ || pending_tx_.size() >= kMaxPendingTx) return;
  pending_tx_.push_back(byte);
  flush_pending();
}

void RemoteBackend::take_fresh(uint64_t now_ns) {
  if (fresh_.empty()) return;
  arrived_.add(fresh_, now_ns, line_.char_ns());
  fresh_.clear();
}

bool RemoteBackend::receive(uint64_t now_ns, pc::RxChar* out) {
  if (!io_) {
    take_fresh(now_ns);   // the last bytes of a connection the server closed
    return arrived_.take(now_ns, out);
  }
  flush_pending();
  if (arrived_.empty()) {
    drain();
    take_fresh(now_ns);
  }
  return arrived_.take(now_ns, out);
}

bool RemoteBackend::arrivals(uint64_t, uint64_t* next_ns, uint64_t* last_ns) {
  if (arrived_.empty()) return false;
  *next_ns = arrived_.next_due_ns();
  *last_ns = kNoArrival;   // more may be on its way behind it
  return true;
}

// Rests on the socket (gensio's one step ends at the first event), or while a reply comes
// in lets a few characters gather first.
void RemoteBackend::wait(uint64_t now_ns, uint64_t until_ns) {
  if (!io_) return;
  bool watch = false;
  const uint64_t ns = arrived_.rest_ns(now_ns, until_ns, line_.char_ns(), &watch);
  if (ns == 0) return;
  if (watch) {
    service(ns);
    if (read_err_) fail(error_text(read_err_));
    return;
  }
  const timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
  ::nanosleep(&ts, nullptr);
}

bool RemoteBackend::take_failure(std::string* why) {
  return fresh_.empty() && arrived_.empty() && report_.take(why);
}

}  // namespace serial
