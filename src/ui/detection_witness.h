// What the line brought while the program looked for the instrument, so that giving up
// can say what was seen: nothing at all, characters with framing or parity errors (an
// instrument at another speed or parity), or characters that never made a "DCL" line. It
// watches the traffic from each break on, as a LineObserver, and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "line/line_observer.h"

namespace ui {

struct DetectionSeen {
  unsigned characters = 0;    // received since the last break
  unsigned with_errors = 0;   // of them, with a framing or parity error
  unsigned framing = 0;
  unsigned parity = 0;
};

class DetectionWitness final : public serial::LineObserver {
 public:
  void line_break(bool on, uint64_t t_ns) override;
  void line_received(const pc::RxChar& c, uint64_t t_ns) override;
  const DetectionSeen& seen() const { return seen_; }

 private:
  DetectionSeen seen_;
};

// How the far end was reached, for what the explanation can say of it.
enum class PortKind { kDevice, kSimulated, kRfc2217, kRawTcp };
PortKind port_kind(const std::string& port, bool simulated);

struct Explanation {
  std::string brief;   // for the strip and the title: "no answer: nothing came back"
  std::string full;    // for stderr, one line, without "tdsview: "
};

// Why the instrument was not found on `port` (its name as the user knows it: the device,
// the server's address, "the simulated instrument").
Explanation explain_not_found(const std::string& port, PortKind kind, const DetectionSeen& seen);

}  // namespace ui
