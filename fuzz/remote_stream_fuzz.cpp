// Fuzz target: what a remote line's server sends, through the RFC 2217 back end (libgensio's
// Telnet and our handing on of its data and line-state notifications) to what the UART
// receives. The input is pieces of data (IAC among them, doubled on the wire as the
// protocol has it) and error notifications between them; the bytes delivered must be the
// bytes sent, in order, each error on a byte that came after it was told. One server and one
// connection serve every run.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "line/remote_backend.h"
#include "support/telnet_com_port_server.h"

namespace fuzzing {
namespace {

uint64_t steady_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

struct Link {
  testing_net::TelnetComPortServer server;
  std::unique_ptr<serial::RemoteBackend> line;
  uint64_t now = 0;   // the time the back end is told: on, so that every byte is due
  Link() {
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    line = std::make_unique<serial::RemoteBackend>(
        url, serial::RemoteAddress{serial::RemoteAddress::Kind::Rfc2217, "127.0.0.1", server.port()});
    std::string why;
    if (!line->open(&why)) fuzz_fail("the fuzz server cannot be reached");
  }
};

Link& link() {
  static Link l;
  return l;
}

}  // namespace

void fuzz_remote_stream(const uint8_t* data, size_t size) {
  Link& l = link();
  ByteReader in(data, size > 2048 ? 2048 : size);
  std::vector<uint8_t> sent;
  size_t errors_told = 0;
  while (!in.empty()) {
    const uint8_t op = in.byte();
    if (op == 0xFE) {   // a parity error notification, for the byte after it
      l.server.send_line_state(0x04);
      ++errors_told;
      continue;
    }
    const std::string piece = in.bytes(size_t(op & 0x3F) + 1);
    const std::vector<uint8_t> bytes(piece.begin(), piece.end());
    l.server.send_data(bytes);
    sent.insert(sent.end(), bytes.begin(), bytes.end());
  }
  std::vector<pc::RxChar> got;
  const uint64_t deadline = steady_ns() + 5000000000ull;
  while (got.size() < sent.size() && steady_ns() < deadline) {
    l.now += 1000000000ull;
    pc::RxChar c;
    while (l.line->receive(l.now, &c)) got.push_back(c);
    if (got.size() < sent.size()) l.line->wait(l.now, l.now + 2000000);
  }
  fuzz_expect(got.size() == sent.size(), "bytes sent were not delivered, or more came");
  size_t flagged = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    fuzz_expect(got[i].value == sent[i], "a byte delivered is not the byte sent");
    if (got[i].parity_error) ++flagged;
  }
  // Notifications told after the last byte mark the first byte of a later run.
  fuzz_expect(flagged <= errors_told + 1, "more bytes marked than errors told");
}

}  // namespace fuzzing
