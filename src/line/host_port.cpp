#include "line/host_port.h"

#include <cstdlib>

namespace serial {

HostPortFault parse_host_port(const std::string& text, bool host_optional, HostPort* out) {
  HostPort a;
  std::string port;
  bool bracketed = false;
  if (!text.empty() && text[0] == '[') {   // [IPv6]:PORT
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return HostPortFault::kBadBrackets;
    a.host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    bracketed = true;
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      if (!host_optional) return HostPortFault::kNoPort;
      port = text;
    } else {
      a.host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
  }
  const bool named = bracketed || !a.host.empty() || text.find(':') != std::string::npos;
  if (named && (a.host.empty() || a.host.find_first_of(",/ ") != std::string::npos ||
                (!bracketed && a.host.find(':') != std::string::npos)))
    return HostPortFault::kBadHost;
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::atoi(port.c_str()) > 65535)
    return HostPortFault::kBadPort;
  a.port = static_cast<uint16_t>(std::atoi(port.c_str()));
  *out = a;
  return HostPortFault::kNone;
}

}  // namespace serial
