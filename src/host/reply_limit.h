// A logger's waits have a limit: no one is at the keys of a logging run (--repeat), so a
// reply that does not come (lost on the line, an instrument gone quiet, a block shorter
// than its header) would hold it for ever. Once the reply awaited has taken longer than the
// line's speed explains by a few seconds, the wait is stopped as a person's key would stop
// it (SPACE), the read is failed with what it waited for (nothing of it is saved), and the
// reads go on after the pauses of a lost line (LostLine).
#pragma once

#include <cstdint>
#include <string>

#include "host/last_read.h"
#include "pc/machine.h"
#include "ui/activity_title.h"
#include "ui/instrument_wait.h"

namespace host {

class ReplyLimit final : public pc::PollHook {
 public:
  ReplyLimit(const ui::InstrumentWait& wait, const ui::ActivityTitle& activity, LastRead& last)
      : wait_(wait), activity_(activity), last_(last) {}

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  bool in_reply_wait(const pc::Machine& m, bool waiting_for_key) const;
  std::string what_waited(uint64_t now_ns) const;

  const ui::InstrumentWait& wait_;
  const ui::ActivityTitle& activity_;
  LastRead& last_;
  uint64_t stopped_ = 0;   // the reply whose wait was stopped (when it was asked for)
};

}  // namespace host
