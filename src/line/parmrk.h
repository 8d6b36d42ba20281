// The byte stream of a tty with PARMRK set, back into characters and their errors: for the
// viewer's tty back end and for tdssim's serial device alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/serial_backend.h"

namespace serial {

// Turns the byte stream of a tty with PARMRK set back into characters and their errors:
// 0xFF 0xFF is a real 0xFF, 0xFF 0x00 c a character c with a parity or framing error, and
// 0xFF 0x00 0x00 a break (indistinguishable from a bad zero byte, which a break is on the
// wire). A mark cut off at the end of a read is kept until the rest arrives.
class ParmrkDecoder {
 public:
  // `parity_on`: an error mark names a parity error when the line has parity, else a
  // framing error (the only kind left).
  void feed(const uint8_t* data, size_t n, bool parity_on, std::vector<pc::RxChar>* out);
  bool partial() const { return !held_.empty(); }
  void clear() { held_.clear(); }

 private:
  std::vector<uint8_t> held_;
};

}  // namespace serial
