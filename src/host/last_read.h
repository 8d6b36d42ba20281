// The last read as it stood when it ended: whether the line was lost during it, its time,
// and, when every record of it came whole, a copy of its records and its screen, taken at
// its end, so that saving it later (F12) saves that read and not what the viewer holds at
// the press (another read half done, settings cleared by a key since).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_names.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "records/channel_record.h"

namespace host {

class LastRead final : public pc::PollHook {
 public:
  // Channel ch's record as the viewer holds it now, stamped.
  using Snapshot = std::function<records::ChannelRecord(uint16_t ch, const records::Stamp&)>;
  explicit LastRead(Snapshot snapshot) : snapshot_(std::move(snapshot)) {}

  struct Complete {
    // A constructor of its own, not member initialisers alone: clang cannot construct a nested
    // class from std::optional::emplace() in the class that holds it otherwise.
    Complete() {}
    uint16_t channels = 0;   // bit 0 = CH1
    records::Stamp stamp;
    std::vector<records::ChannelRecord> records;
    pc::Framebuffer screen;
    std::string saved_png;   // where it was saved; empty while it is not
  };

  // A read of `channels` has ended, its screen drawn: it is stamped now.
  void read_ended(uint16_t channels, const pc::Framebuffer& screen);
  // Every read is stamped `at` from now on, not by the clock: a saved read shown again is
  // the read that was taken then, however often it is read again.
  void stamp_every_read(const records::Stamp& at) { fixed_stamp_ = at; }
  // Reads are stamped by `now` instead of the time of day (a run in virtual time).
  void stamp_by(std::function<records::Stamp()> now) { now_ = std::move(now); }
  // The read that ended last lost something to the line (a receiver ended on the loss).
  bool lost() const { return lost_; }
  // The read under way has failed (a logger's wait stopped at its limit): `why`, the first
  // said, stands for the read once it ends.
  void fail_read(const std::string& why) {
    if (failing_.empty()) failing_ = why;
  }
  // A failed read that ended with no channel to tell (the program tells only reads of a
  // channel shown; a first read whose SEL? went unanswered has none) is told ended all the
  // same, through `tell`, at the key wait after it, before the next read begins.
  void on_untold_end(std::function<void()> tell) { untold_end_ = std::move(tell); }
  // Why the read that ended last failed; empty when it did not.
  const std::string& failed() const { return failed_; }
  const records::Stamp& stamp() const { return stamp_; }
  // The last read that came whole; null before the first.
  const Complete* complete() const { return complete_ ? &*complete_ : nullptr; }
  // Whether the read that ended last is the complete one.
  bool last_is_complete() const { return last_complete_; }
  void mark_saved(const std::string& png) {
    if (complete_) complete_->saved_png = png;
  }

  // Whether the program was at its key wait at the latest poll: no read is being drawn.
  bool at_key_wait() const { return at_key_wait_; }

  // At every key wait: the receptions of the next read start from here.
  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return kNoDeadline; }

 private:
  Snapshot snapshot_;
  uint16_t lost_base_ = 0;
  bool lost_ = false;
  bool last_complete_ = false;
  bool at_key_wait_ = false;
  std::string failing_;   // the read under way
  std::function<void()> untold_end_;
  std::string failed_;    // the read that ended last
  records::Stamp stamp_;
  std::optional<records::Stamp> fixed_stamp_;
  std::function<records::Stamp()> now_;
  std::optional<Complete> complete_;
};

}  // namespace host
