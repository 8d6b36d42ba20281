// Keeping the last read at its end.
#include "host/last_read.h"

#include "host/record_files.h"
#include "state/viewer_state.h"

namespace host {

void LastRead::poll(pc::Machine&, bool waiting_for_key) {
  at_key_wait_ = waiting_for_key;
  if (!waiting_for_key) return;
  lost_base_ = RxLostCount;
  if (!failing_.empty()) {
    if (untold_end_) untold_end_();
    failing_.clear();
  }
}

void LastRead::read_ended(uint16_t channels, const pc::Framebuffer& screen) {
  if (fixed_stamp_) {
    stamp_ = *fixed_stamp_;
  } else if (now_) {
    stamp_ = now_();
  } else {
    std::tm now{};
    int ms = 0;
    local_time_now(&now, &ms);
    stamp_ = records::stamp_from_tm(now, ms);
  }
  lost_ = RxLostCount != lost_base_;
  lost_base_ = RxLostCount;
  failed_ = std::move(failing_);
  failing_.clear();
  last_complete_ = false;
  if (lost_ || !failed_.empty() || channels == 0) return;
  std::vector<records::ChannelRecord> records;
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if ((channels & (1u << ch)) == 0) continue;
    records.push_back(snapshot_(ch, stamp_));
    const records::ChannelRecord& r = records.back();
    if (r.points < r.levels.size() || !r.damage.empty()) return;   // not whole
  }
  // Whole: it takes the place of the last complete one, its screen copied in place (no
  // second copy of the picture on the way).
  if (!complete_) complete_.emplace();
  Complete& c = *complete_;
  c.channels = channels;
  c.stamp = stamp_;
  c.records = std::move(records);
  c.screen = screen;
  c.saved_png.clear();
  last_complete_ = true;
}

}  // namespace host
