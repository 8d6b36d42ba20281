// Characters that a device back end has read, each due at the time it came in as far as can
// be told. A driver or a network socket hands characters over in bursts; those of one read
// came in one character time apart up to the read. Shared by the tty and the remote lines.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/serial_backend.h"

namespace serial {

class ArrivalQueue {
 public:
  // While characters come in, a wait lets this many gather between wake-ups.
  static constexpr uint64_t kGatherChars = 6;

  // A read at now_ns gave `got` (possibly nothing, which still counts as input seen).
  void add(const std::vector<pc::RxChar>& got, uint64_t now_ns, uint64_t char_ns);
  // The first character, once it is due by now_ns.
  bool take(uint64_t now_ns, pc::RxChar* out);
  bool empty() const { return q_.empty(); }
  uint64_t next_due_ns() const {
    return q_.empty() ? pc::SerialBackend::kNoArrival : q_.front().due_ns;
  }
  // Whether a reply is coming in: the last read is less than two characters old.
  bool coming_in(uint64_t now_ns, uint64_t char_ns) const {
    return now_ns - last_read_ns_ < 2 * char_ns;
  }
  // How long a wait from now_ns to until_ns rests: while a reply comes in, only until a few
  // more characters have gathered, without watching the device.
  uint64_t rest_ns(uint64_t now_ns, uint64_t until_ns, uint64_t char_ns, bool* watch) const;
  void clear();

 private:
  struct Arrived {
    pc::RxChar c;
    uint64_t due_ns;
  };
  std::deque<Arrived> q_;
  uint64_t last_due_ns_ = 0;
  uint64_t last_read_ns_ = 0;
};

}  // namespace serial
