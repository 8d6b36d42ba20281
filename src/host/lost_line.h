// A data logger on a line that is lost goes on by itself: while the reads lose what they
// asked for to the line, fail for a reply that did not come in time, or the instrument is
// not found at all, the continuous reads wait a pause that grows from 1 s to at most 30 s
// before each new try; stderr says once that the program waits (and for what) and once that
// the line is back or the instrument answers again. While the line is lost, message line
// 0 shows the loss again after each redraw, until a read works again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/last_read.h"
#include "pc/machine.h"

namespace host {

class LostLine final : public pc::PollHook {
 public:
  static constexpr uint64_t kFirstPauseNs = 1'000'000'000;
  static constexpr uint64_t kLongestPauseNs = 30'000'000'000;

  // `failure` gives the line's last failure as line 0 shows it (empty: none); `say` writes
  // a line on stderr; `retrying` says whether the program is to read again by itself (the
  // continuous reads are on).
  LostLine(const LastRead& last, std::function<std::string()> failure,
           std::function<void(const std::string&)> say, std::function<bool()> retrying)
      : last_(last),
        failure_(std::move(failure)),
        say_(std::move(say)),
        retrying_(std::move(retrying)) {}

  // A read has ended (after LastRead has looked at it).
  void after_read(pc::Machine& m);
  // Whether the next try must wait still.
  bool holding(pc::Machine& m) const;

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  void missed(pc::Machine& m, const std::string& what);

  const LastRead& last_;
  std::function<std::string()> failure_;
  std::function<void(const std::string&)> say_;
  std::function<bool()> retrying_;
  unsigned misses_ = 0;
  bool waiting_said_ = false;
  std::string back_;   // what says the wait is over
  uint64_t next_try_ns_ = 0;
  bool at_prompt_ = false;   // the Retry/Abort prompt has been met and not yet answered
};

}  // namespace host
