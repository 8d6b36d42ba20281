// Continuous acquisition: while on, every time the program waits for a key in its command
// loop the host presses W, so that the shown channels are read again and again at the
// line's pace. A key a person presses still goes to the program first (a read in progress
// stops at it, as always); turning it off lets the read in progress finish. With a limit
// (--repeat N) it presses ESC once that many reads are done; a stop request (SIGINT,
// SIGTERM) does the same at the next key wait, so that the current read is saved whole.
// Elsewhere a stop request ends the program at once with 0: at the Retry/Abort prompt, in
// a wait for an instrument that has gone quiet, in any wait that outlasts the request by
// 10 s (a line that talks without end); nothing is saved but at a read's end.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <vector>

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
  // At least this long from one press to the next (--interval); 0: none.
  void set_interval_ns(uint64_t ns) { interval_ns_ = ns; }
  // While `holding` says true (keys deferred to this key wait), nothing is pressed, not
  // even the ESC that ends a run.
  void press_nothing_while(std::function<bool()> holding) { holding_ = std::move(holding); }
  // A read of ours is in progress: pressed and not yet ended.
  bool reading() const { return pressed_; }
  // Called whenever on() or count() change.
  void on_change(std::function<void()> f) { changed_ = std::move(f); }
  // While any of these says so, no read is started: a pause before trying a lost line
  // again, live zoom refreshing the magnify window, a still instrument's count unchanged.
  void read_nothing_while(std::function<bool(pc::Machine&)> hold) { holds_.push_back(std::move(hold)); }
  // A stop request ends a wait for an instrument that has been quiet this long, or any
  // wait outside the command loop this long after the request.
  static constexpr uint64_t kStopQuietNs = 2'000'000'000;
  static constexpr uint64_t kStopLongestNs = 10'000'000'000;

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
  std::vector<std::function<bool(pc::Machine&)>> holds_;
  uint64_t stop_seen_ns_ = 0;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  bool on_ = false;
  bool pressed_ = false;      // our W (or 0) was pressed and its read has not ended
  bool ended_ = false;        // ESC pressed
  unsigned limit_ = 0;
  unsigned count_ = 0;
  uint64_t taken_target_ = 0;
  uint64_t interval_ns_ = 0;
  bool pressed_once_ = false;
  uint64_t last_press_ns_ = 0;
  std::function<bool()> holding_;
};

}  // namespace ui
