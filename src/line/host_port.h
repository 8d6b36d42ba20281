// "HOST:PORT" as the line's addresses and tdssim's listening address write it: the one place
// where such a text is taken apart.
#pragma once

#include <cstdint>
#include <string>

namespace serial {

struct HostPort {
  std::string host;   // a name, an IPv4 address or an IPv6 address (without brackets)
  uint16_t port = 0;
};

enum class HostPortFault { kNone, kNoPort, kBadBrackets, kBadHost, kBadPort };

// "HOST:PORT" or "[IPv6]:PORT"; where `host_optional`, "PORT" alone too (an empty host).
// A host holds no blank, "," or "/", and a ":" only between brackets; a port is 0 to 65535.
HostPortFault parse_host_port(const std::string& text, bool host_optional, HostPort* out);

}  // namespace serial
