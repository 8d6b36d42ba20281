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
//
// A replay takes the received bytes as the stream they were, whatever the lines they were
// written in: the stream is cut into answers by line ends and by the lengths of waveform
// blocks (#<n><length>), and each answer belongs to the command line sent last before its
// first byte came (or to the break before it: the wake-up answer).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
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

// Plays a recording back: each command is answered as the recording answered it, by the
// next recorded answer to the same command (from the one last used on, then from the
// start again), never by its time; a break by the next recorded wake-up answer. Holds the
// answers' bytes once each, about the size of the recording or less.
class Replay {
 public:
  Replay() = default;
  explicit Replay(const std::vector<RecordedAnswer>& answers);

  // The bytes for a command line, or for a wake-up; false when the recording has none.
  bool answer(const std::string& command, std::vector<OutByte>* out);
  bool wake_up(std::vector<OutByte>* out);
  // Told once for each query (a command line with "?") that the recording never answered.
  void on_unanswered(std::function<void(const std::string&)> f) { unanswered_ = std::move(f); }

  // Building it, in the recording's order: a new answer, and bytes of the latest one.
  // An answer's bytes are appended while no later answer has any: answers come one after
  // the other.
  size_t begin(bool wake, const std::string& command);
  void append(size_t index, uint8_t byte, bool spoil);
  // The answers as they stand (for tests and the fuzz check).
  std::vector<RecordedAnswer> answers() const;
  size_t size() const { return answers_.size(); }

 private:
  static constexpr uint32_t kWake = 0;   // the command id of wake-up answers
  struct Stored {
    uint32_t command;  // id in commands_
    uint32_t length;
    uint64_t offset;   // into bytes_
  };
  uint32_t command_id(const std::string& command);
  void fill(const Stored& a, std::vector<OutByte>* out) const;
  bool find(uint32_t id, bool skip_empty, std::vector<OutByte>* out);

  std::string bytes_;                  // every answer's bytes, back to back
  std::vector<uint64_t> spoiled_;      // offsets of bytes received with an error, rising
  std::vector<Stored> answers_;
  std::vector<std::string> commands_{std::string()};
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<std::vector<uint32_t>> by_command_{{}};   // answer indexes of each command id
  std::vector<bool> ever_answered_{false};               // of each command id
  size_t next_ = 0;
  std::function<void(const std::string&)> unanswered_;
  std::unordered_map<std::string, bool> told_;
};

// Where reading a recording stopped early: a last line cut inside (a full disk, a power
// loss, `head -c`), taken up to the cut.
struct RecordingCut {
  bool cut = false;
  int line = 0;      // its number
  size_t column = 0; // 1-based column of the first character not taken
};

// Reads a recording file as a stream into *replay; throws ScenarioError ("PATH: reason",
// "PATH:LINE: reason") when the file cannot be read, a line cannot be read (other than a
// cut last one) or memory runs out.
void load_recording(const std::string& path, Replay* replay, RecordingCut* cut);
// The same from a recording's text (origin names it in errors).
void parse_recording(const std::string& text, const std::string& origin, Replay* replay,
                     RecordingCut* cut);
// The answers of a recording file.
std::vector<RecordedAnswer> load_recording(const std::string& path);

}  // namespace sim
