// One short transaction of a policy's at the program's key wait: a command line sent, its
// one answer line taken (or none, for a set command), then the line and the held key given
// back once the line is quiet. The identity query, the front panel's lock and the
// instrument's own measurement are each one of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "control/engine.h"
#include "pc/machine.h"

namespace control {

class Exchange {
 public:
  static constexpr uint64_t kAnswerNs = 500'000'000;

  explicit Exchange(Client& client) : client_(client) {}

  bool idle() const { return step_ == Step::Idle; }
  // Begins now: the caller has seen the key wait and may_begin(). `answered`: a query, whose
  // one line is waited for at most `allow_ns` from when the line has gone out.
  void start(pc::Machine& m, const std::string& line, bool answered, uint64_t allow_ns = kAnswerNs);
  // At every poll while not idle. True once, when the exchange has ended and the line is
  // given back: answer() then holds the line that came (nothing when none did in time).
  bool poll(pc::Machine& m);
  const std::optional<std::string>& answer() const { return answer_; }
  uint64_t poll_again_ns(uint64_t now_ns) const;

 private:
  enum class Step { Idle, Answer, GiveBack };
  Client& client_;
  Step step_ = Step::Idle;
  uint64_t allow_ns_ = kAnswerNs;
  std::optional<std::string> answer_;
};

}  // namespace control
