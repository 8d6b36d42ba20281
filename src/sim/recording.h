// Recordings of a serial line (tdsview --record) and their replay as an instrument (tdssim
// --replay). A recording is text, one event a line, written as it happens:
//
//   # tdsview line recording
//   0.000000 settings 19200 8N1          baud rate, data bits, parity N/O/E/M/S, stop bits
//   0.000012 modem dtr=1 rts=1
//   0.000020 break on                    the viewer's break, and its end
//   0.100020 break off
//   0.151300 rx DCL\x00\r                bytes from the instrument
//   0.402113 tx DAT:SOU CH1\r            bytes from the viewer
//
// Seconds count from the first event. A tx or rx line ends after a CR or LF byte, after 64
// bytes or when another event comes; it is written byte by byte as the bytes pass, so that
// a crash keeps everything up to the last byte. Bytes 0x20 to 0x7E stand for themselves
// except "\", written "\\"; the others as \r, \n or \xHH. Before a received byte, \p says it
// came with a parity error, \f with a framing error, \o that bytes were lost before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/fault_plan.h"

namespace sim {

// What a recorded instrument answered: to a command line (its text without the line end)
// or, for `wake_up`, after a break; the bytes in order.
struct RecordedAnswer {
  bool wake_up = false;
  std::string command;
  std::vector<OutByte> bytes;
};

// The answers of a recording file; throws ScenarioError on a line it cannot read.
std::vector<RecordedAnswer> load_recording(const std::string& path);

// Plays a recording back: each command is answered as the recording answered it, by the
// next recorded answer to the same command (from the one last used on, then from the
// start again), never by its time.
class Replay {
 public:
  explicit Replay(std::vector<RecordedAnswer> answers) : answers_(std::move(answers)) {}
  // The bytes for a command line, or for a wake-up; false when the recording has none.
  bool answer(const std::string& command, std::vector<OutByte>* out);
  bool wake_up(std::vector<OutByte>* out);

 private:
  bool find(bool wake, const std::string& command, std::vector<OutByte>* out);
  std::vector<RecordedAnswer> answers_;
  size_t next_ = 0;
};

}  // namespace sim
