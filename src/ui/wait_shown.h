// What the window says of a wait for the instrument, from InstrumentWait's judgement: once
// the program's wait has brought nothing for kSilentNs, the title and the strip say so with
// the seconds (ActivityTitle::set_silence); once the program waits for a key again, the
// reply or block it waited for is awaited no more (a key stopped the wait).
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "ui/activity_title.h"
#include "ui/instrument_wait.h"

namespace ui {

class WaitShown final : public pc::PollHook {
 public:
  static constexpr uint64_t kSilentNs = 5'000'000'000;

  WaitShown(const InstrumentWait& wait, ActivityTitle& activity)
      : wait_(wait), activity_(activity) {}

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  const InstrumentWait& wait_;
  ActivityTitle& activity_;
  bool program_waited_ = false;
};

}  // namespace ui
