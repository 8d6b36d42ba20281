// Telling what the detection saw.
#include "ui/detection_witness.h"

namespace ui {

void DetectionWitness::line_break(bool on, uint64_t) {
  if (on) seen_ = DetectionSeen{};
}

void DetectionWitness::line_received(const pc::RxChar& c, uint64_t) {
  if (c.line_break) return;   // a break from the far end is no character of an answer
  ++seen_.characters;
  if (c.framing_error || c.parity_error) ++seen_.with_errors;
  if (c.framing_error) ++seen_.framing;
  if (c.parity_error) ++seen_.parity;
}

PortKind port_kind(const std::string& port, bool simulated) {
  if (simulated) return PortKind::kSimulated;
  if (port.rfind("rfc2217://", 0) == 0) return PortKind::kRfc2217;
  if (port.rfind("tcp://", 0) == 0) return PortKind::kRawTcp;
  return PortKind::kDevice;
}

Explanation explain_not_found(const std::string& port, PortKind kind, const DetectionSeen& seen) {
  const bool sim = kind == PortKind::kSimulated;
  const std::string where = sim ? "the simulated instrument" : port;
  const std::string subject = sim ? where : "the instrument on " + port;
  Explanation e;
  const std::string count = std::to_string(seen.characters) + " character" +
                            (seen.characters == 1 ? "" : "s");
  const std::string chars = std::to_string(seen.characters) + (seen.characters == 1 ? " char" : " chars");
  if (seen.characters == 0) {
    e.brief = "nothing came back";
    e.full = "no answer on " + where + ": nothing came back";
    if (kind == PortKind::kDevice) e.full += " (check the cable, the port and the instrument's power)";
    if (kind == PortKind::kRfc2217) e.full += " (check the server's port, the cable and the power)";
  } else if (seen.with_errors > 0) {
    const char* what = seen.framing && seen.parity ? "framing and parity"
                       : seen.framing             ? "framing"
                                                  : "parity";
    e.brief = chars + ", " + what + " errors: try --setup-link";
    e.full = subject + " answered with " + count + ", " +
             std::to_string(seen.with_errors) + " with " + what +
             " errors: it is set to another speed or parity; try --setup-link";
  } else {
    e.brief = chars + ", no DCL: try --setup-link";
    e.full = count + " came back from " + where +
             " but no line with \"DCL\" ending in CR: the instrument may end its lines "
             "otherwise or run at another speed; try --setup-link";
  }
  if (kind == PortKind::kRawTcp) {
    e.brief += "; tcp:// has no break: use rfc2217://";
    e.full += "; a raw tcp:// line carries no break to wake the instrument: if the server "
              "speaks RFC 2217, use rfc2217://" + port.substr(6);
  }
  return e;
}

}  // namespace ui
