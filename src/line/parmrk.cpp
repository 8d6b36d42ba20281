#include "line/parmrk.h"

namespace serial {

void ParmrkDecoder::feed(const uint8_t* data, size_t n, bool parity_on,
                         std::vector<pc::RxChar>* out) {
  held_.insert(held_.end(), data, data + n);
  size_t i = 0;
  while (i < held_.size()) {
    pc::RxChar c;
    c.value = held_[i];
    if (c.value != 0xFF) {
      out->push_back(c);
      i += 1;
      continue;
    }
    if (i + 1 >= held_.size()) break;   // wait for the rest of the mark
    if (held_[i + 1] != 0x00) {
      // 0xFF 0xFF is a real 0xFF; 0xFF before anything else cannot come from the driver,
      // and is taken as itself.
      out->push_back(c);
      i += held_[i + 1] == 0xFF ? 2 : 1;
      continue;
    }
    if (i + 2 >= held_.size()) break;
    c.value = held_[i + 2];
    if (c.value == 0) {
      c.framing_error = true;
      c.line_break = true;
    } else if (parity_on) {
      c.parity_error = true;
    } else {
      c.framing_error = true;
    }
    out->push_back(c);
    i += 3;
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace serial
