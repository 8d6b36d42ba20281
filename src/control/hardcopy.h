// The instrument's screen image, asked by the person (host key X): at the program's key wait
// the host sets the hardcopy to a run-length encoded bitmap on the serial port and starts
// it, and takes what comes raw, as the printer would: a Windows bitmap whose header gives its
// size. The strip counts its bytes of that size. The bitmap is told whole once its size has
// come; what the line brings is checked before it is told (the decoder checks the rest).
//
// A key typed meanwhile stops it, and so does a line that goes silent in the middle (cut),
// more than the size said, a start that is no bitmap, or a size beyond any screen's: the host
// sends HARDCopy ABOrt, then a device clear (a break: what the output buffer still holds
// goes, as the manual says a clear does not end a print under way, but empties the output
// once it is aborted), and takes everything away until the line has been quiet for
// kRecoverQuietNs, so that the next read is whole. The key that stopped it is spent on it;
// ESC is held for the program, which ends the run at once (release_at_exit aborts the print).
//
// Never in the free-run policy (no commands of the host's at all): asked there it says why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "control/engine.h"
#include "pc/machine.h"

namespace control {

class Hardcopy final : public pc::PollHook {
 public:
  // How long the first byte may take once the start has gone out (the instrument draws it).
  static constexpr uint64_t kFirstByteNs = 5'000'000'000;
  // A line silent this long in the middle of the image has cut it.
  static constexpr uint64_t kSilentNs = 2'000'000'000;
  // The largest file taken: a screen of 320 x 240 at 24 bits with its headers, with room.
  static constexpr size_t kMaxBytes = 512 * 1024;
  // After a stop: the break, the wait for the instrument's "DCL", and the quiet that shows
  // the line carries nothing more of the print.
  static constexpr uint64_t kBreakNs = 200'000'000;
  static constexpr uint64_t kClearAnswerNs = 500'000'000;
  static constexpr uint64_t kRecoverQuietNs = 500'000'000;

  enum class Outcome {
    Whole,      // the file came whole: bytes()
    Stopped,    // a key stopped it
    Cut,        // the line went silent before the size the header gave
    NotImage,   // what came is no bitmap, or more than its size, or a size beyond any screen,
                // or came with line errors
    NoAnswer,   // nothing came
    Refused,    // not asked of the instrument (free-run; the line lost)
  };

  struct Hooks {
    std::function<bool()> ready;   // the program is in its command loop
    std::function<bool()> free_run;
    std::function<void()> changed;   // what the strip shows changed
    // The hardcopy is over; with the file when whole, with what came when not.
    std::function<void(Outcome, const std::string& bytes, const std::string& why)> done;
  };
  Hardcopy(Engine& engine, Hooks hooks);

  // X: a hardcopy at the next key wait (one asked while one is under way is ignored).
  void request();
  // Asked, under way, or recovering the line.
  bool busy() const { return asked_ || step_ != Step::Idle; }
  // "hardcopy: 12.3 of 21.7 kB  any key stops"; "" when none is under way.
  std::string strip_text() const;
  size_t received() const { return bytes_.size(); }
  size_t expected() const { return expected_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;
  // The program ends (ESC, a signal, the window closed): a print under way is aborted, as
  // far as the line lets it, so that the instrument's next user finds a quiet line.
  void release_at_exit(pc::Machine& m);

 private:
  enum class Step { Idle, Receiving, Break, ClearAnswer, GiveBack };
  void begin(pc::Machine& m, uint64_t now);
  void receive(pc::Machine& m, uint64_t now);
  // Ends the print and recovers the line; `why` is told with the outcome.
  void stop(uint64_t now, Outcome outcome, std::string why);
  void finish(pc::Machine& m);
  void changed() {
    if (hooks_.changed) hooks_.changed();
  }

  Client client_;
  Hooks hooks_;
  bool asked_ = false;
  Step step_ = Step::Idle;
  std::string bytes_;
  size_t expected_ = 0;        // from the header; 0 until it came
  uint64_t last_byte_ns_ = 0;
  uint64_t due_ns_ = 0;
  Outcome outcome_ = Outcome::Whole;
  std::string why_;
  bool pass_key_ = false;      // the key that stopped it goes to the program (ESC)
};

}  // namespace control
