// The instrument's hardcopy over its own port: HARDCopy:FORMat, :PORT and :LAYout set where
// and how the screen is printed (queries: each of them, and HARDCopy? for all three);
// HARDCopy STARt prints it, HARDCopy ABOrt ends a print under way. Only a print to the RS232
// port reaches the line; the simulator draws the formats BMP and RLE (sim/screen_image.h)
// and refuses the others' STARt with an execution error.
//
// What the family's manual says and the simulator does: the file goes out raw, as the
// printer would take it (no block header, no terminator), at the line's pace; a device clear
// does not empty the output of a print under way (the input is cleared, the print goes on,
// and the answer to the clear follows the print), only HARDCopy ABOrt ends it; what the
// output buffer holds already still goes. A STARt during a print is ignored; replies to
// queries during a print follow it. The layout is kept and reported; the file is the same
// either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/command_syntax.h"
#include "sim/fault_plan.h"
#include "sim/replies.h"
#include "sim/screen_image.h"

namespace sim {

class Hardcopy {
 public:
  enum class Action { None, Start, Abort };

  // A HARDCopy set command: false when `c` is none (or its argument is bad); *action says
  // what the instrument must do now.
  bool set(const Command& c, Action* action);
  // A HARDCopy query's reply; false when `c` is none.
  bool query(const Command& c, Reply* out) const;

  // The print goes to the line (HARDCopy:PORT RS232).
  bool to_line() const { return port_ == 1; }
  // The drawn format of the one set; nothing for a format the simulator does not draw.
  std::optional<ImageFormat> image_format() const;

  // A print of `bytes` (the file as the line carries it) from now on, taken one by one.
  void start(std::vector<OutByte> bytes);
  bool printing() const { return sent_ < bytes_.size(); }
  const OutByte& next() { return bytes_[sent_++]; }
  void abort();
  // Prints started and bytes sent so far (tests).
  unsigned prints() const { return prints_; }

 private:
  size_t format_ = 0;   // index into the format words
  size_t port_ = 0;     // CENtronics, RS232, GPIb, USB
  bool landscape_ = false;
  std::vector<OutByte> bytes_;
  size_t sent_ = 0;
  unsigned prints_ = 0;
};

}  // namespace sim
