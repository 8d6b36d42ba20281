// A logger's waits have a limit: no one is at the keys of a logging run (--repeat), so a
// reply that does not come (lost on the line, an instrument gone quiet, a block shorter
// than its header) would hold it for ever. Once the program's wait for the reply to its last
// command has lasted longer than the line's speed explains (a reply line of the longest the
// program asks for, or a whole block) by kSlackNs, the wait is stopped as a person's key
// would stop it (SPACE), the read is failed with what it waited for (nothing of it is
// saved), and the reads go on after the pauses of a lost line (LostLine).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/last_read.h"
#include "pc/machine.h"
#include "ui/activity_title.h"
#include "ui/instrument_wait.h"

namespace host {

class ReplyLimit final : public pc::PollHook {
 public:
  // What a reply may take beyond its characters at the line's speed (the instrument's own
  // delay, a loaded machine).
  static constexpr uint64_t kSlackNs = 2'000'000'000;
  // The longest reply line the program asks for, in characters.
  static constexpr uint64_t kLongestLine = 200;

  // `char_ns` gives the line's character time now.
  ReplyLimit(const ui::InstrumentWait& wait, const ui::ActivityTitle& activity, LastRead& last,
             std::function<uint64_t()> char_ns)
      : wait_(wait), activity_(activity), last_(last), char_ns_(std::move(char_ns)) {}

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  bool program_waits() const;
  uint64_t explained_ns() const;   // the reply awaited at the line's speed
  std::string what_waited(uint64_t now_ns) const;

  const ui::InstrumentWait& wait_;
  const ui::ActivityTitle& activity_;
  LastRead& last_;
  std::function<uint64_t()> char_ns_;
  uint64_t stopped_ = 0;   // the wait that was stopped (when it began)
};

}  // namespace host
