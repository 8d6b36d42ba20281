// Nothing changed, nothing read: continuous whole reads of an instrument that stands still
// (stopped before the read, so that the viewer leaves it stopped) and whose acquisition
// count has not moved since do not fetch the same record again. Between them it asks the
// count alone at the program's key wait through the engine, once every
// kAskNs, and lets the next read go once the count moves. The count is enough for an
// instrument set running again, which counts on; not for a scan, whose count stays 0: at a
// count of 0 every kStateEvery-th ask asks the run state with it. A query that goes unanswered lets the reads go
// on as before. Continuous reads turned on read at once, whatever came before. That the
// reads wait for a stopped instrument, and that it acquires again, is said once each.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "control/acquisition_info.h"
#include "control/engine.h"
#include "pc/machine.h"

namespace control {

class StillReads final : public pc::PollHook {
 public:
  // How often the count of an instrument that stands still is asked: the query and its
  // answer are about 30 characters (16 ms at 19200 baud), so once a second keeps the line
  // busy below 2 %.
  static constexpr uint64_t kAskNs = 1'000'000'000;
  static constexpr unsigned kStateEvery = 4;
  // How long the answer may take once the query has gone out.
  static constexpr uint64_t kAnswerNs = 500'000'000;

  struct Hooks {
    std::function<bool()> ready;        // the program is in its command loop
    std::function<bool()> continuous;   // continuous reads are on
    std::function<void(const std::string&)> say;   // the reads wait, or go on again
  };
  // It waits for any of the host's that keeps the line (a held acquisition, zoomed
  // refreshes).
  StillReads(Engine& engine, Hooks hooks);

  // A whole read ended; `read` is the acquisition it came from.
  void on_whole_read(const AcquisitionInfo& read, uint64_t now_ns);
  // The instrument stands still with the count of the last read, or its count is being
  // asked: no read is started.
  bool unchanged() const { return standing_ || step_ != Step::Idle; }
  // Count queries answered "unchanged" since the start, for tests and benchmarks.
  unsigned asked() const { return asked_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  enum class Step { Idle, Ask, GiveBack };
  void settle(uint64_t now, uint64_t quiet_ns);
  void say(const std::string& text) {
    if (hooks_.say) hooks_.say(text);
  }
  bool continuous() const;
  bool blocked() const;   // not in the command loop, or the line is not its to take

  Client client_;
  Hooks hooks_;
  Step step_ = Step::Idle;
  bool standing_ = false;
  uint64_t count_ = 0;           // the acquisition count of the last read
  uint64_t next_ask_ns_ = 0;
  unsigned asked_ = 0;
  bool told_standing_ = false;   // the wait for the instrument to acquire has been said
};

}  // namespace control
