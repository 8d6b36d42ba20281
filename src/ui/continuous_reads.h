// Continuous acquisition: while on, every time the program waits for a key in its command
// loop the host presses W, so that the shown channels are read again and again at the
// line's pace. A key a person presses still goes to the program first (a read in progress
// stops at it, as always); turning it off lets the read in progress finish. With a limit
// (--repeat N) it presses ESC once that many reads are done; a stop request (SIGINT,
// SIGTERM) does the same at the next key wait, so that the current read is saved whole.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "pc/machine.h"

namespace ui {

class ContinuousReads final : public pc::PollHook {
 public:
  // How often the machine looks at a stop request while it would otherwise rest.
  static constexpr uint64_t kStopCheckNs = 50'000'000;

  // `ready` says whether the program is in its command loop (the instrument was found),
  // as opposed to another key wait such as the Retry/Abort prompt.
  explicit ContinuousReads(std::function<bool()> ready) : ready_(std::move(ready)) {}

  void set_on(bool on);
  bool on() const { return on_; }
  // Ends the program (ESC) after `reads` reads; 0: no limit.
  void set_limit(unsigned reads) { limit_ = reads; }
  // A flag set asynchronously (a signal handler); when it becomes nonzero the program ends.
  void watch_stop(const volatile std::sig_atomic_t* flag) { stop_ = flag; }
  // Reads done since it was turned on.
  unsigned count() const { return count_; }
  // A waveform read has ended (AfterWaveformRead).
  void on_read();
  // Called whenever on() or count() change.
  void on_change(std::function<void()> f) { changed_ = std::move(f); }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  bool may_press(pc::Machine& m) const;
  bool stopping() const { return stop_ && *stop_ != 0; }
  void changed() {
    if (changed_) changed_();
  }

  std::function<bool()> ready_;
  std::function<void()> changed_;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  bool on_ = false;
  bool pressed_ = false;      // our W (or 0) was pressed and its read has not ended
  bool ended_ = false;        // ESC pressed
  unsigned limit_ = 0;
  unsigned count_ = 0;
  uint64_t taken_target_ = 0;
};

}  // namespace ui
