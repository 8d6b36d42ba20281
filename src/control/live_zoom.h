// Live zoom: in the magnify view with continuous reads on, each refresh reads for every shown
// channel only the samples of the magnify window (its bounds widened to whole peak-detect
// pairs), not the whole record. It runs at the program's key wait through the engine:
// it asks the instrument's acquisition count, sets the data range (DATa:STARt, DATa:STOP),
// reads each channel's block, checks the block's own length header against the part asked
// for, and sets the range back to the whole record before it lets the program go on, so
// that the system's 2514-byte block is always what the instrument sends. The samples that
// came are put into the channel's record at their place (the ZoomTarget) and redrawn by the
// system's own drawing (the redraw key, Z). The rest of the record keeps the last whole read.
//
// It begins once a whole read has been taken in the magnify view; until then, and after a
// damaged block, leaving the magnify view or turning continuous reads off, the continuous
// reads take whole reads as always (paused() says which). A read key of the person's takes a
// whole read too. A window moved or a zoom changed takes effect at the next refresh.
//
// Nothing changed, nothing read: when the count has not moved since the last read (the
// instrument stopped, or its acquisition held), it reads nothing and asks the count again
// after kAskNs. Zoomed refreshes are not whole reads: nothing is saved of them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "control/commands.h"
#include "control/engine.h"
#include "pc/machine.h"

namespace control {

// What live zoom needs of the picture: the magnify view's window and channels, and the place
// the samples that came go to (the system's records, redrawn by the system's own drawing).
struct MagnifyView {
  bool on = false;          // the magnify view is shown
  int top = 0;              // its window [top, end), samples counted from 0
  int end = 0;
  unsigned zoom = 0;        // the magnification step
  uint16_t channels = 0;    // the channels shown (bit 0: CH1)
};
class ZoomTarget {
 public:
  virtual ~ZoomTarget() = default;
  virtual MagnifyView view() const = 0;
  // "x10" for a magnification step.
  virtual std::string zoom_label(unsigned zoom) const = 0;
  // The samples of `channel` (0 to 3) from point `first` on came: into its record.
  virtual void put(int channel, int first, const std::string& samples) = 0;
};

class LiveZoom final : public pc::PollHook {
 public:
  // How often a count that does not move is asked again: once a second keeps the line
  // busy below 2 % (the query and its answer are about 30 characters, 16 ms).
  static constexpr uint64_t kAskNs = 1'000'000'000;
  // ...and while the instrument runs (the next acquisition is near).
  static constexpr uint64_t kRunningAskNs = 100'000'000;
  // How long an answer may take once its query has gone out (a block: plus its line time).
  static constexpr uint64_t kAnswerNs = 500'000'000;

  struct Hooks {
    std::function<bool()> ready;        // the program is in its command loop
    std::function<bool()> continuous;   // continuous reads are on
    std::function<bool()> one_trigger;  // channels of a refresh must come from one acquisition
    std::function<void()> changed;      // what the strip shows changed
    std::function<void(const std::string&)> note;   // a damaged block, said once each
  };
  // It waits for any of the host's of a higher precedence that keeps the line (a held
  // acquisition) and keeps it itself while zoomed refreshes are under way.
  LiveZoom(Engine& engine, ZoomTarget& target, Hooks hooks);

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

  // The program ends: a refresh under way leaves the range the whole record again and the
  // acquisition it stopped running, as far as the line lets it.
  void release_at_exit(pc::Machine& m);
  // A whole read of `channels` ended (AfterWaveformRead) at `now_ns`.
  void on_whole_read(uint16_t channels, uint64_t now_ns);
  // Zoomed refreshes are under way: the continuous reads press no W meanwhile.
  bool paused() const { return active_ || step_ != Step::Idle; }
  // "live zoom x10: 250 points, overview 12 s old", or "" when not under way.
  std::string strip_text(uint64_t now_ns) const;
  unsigned refreshes() const { return refreshes_; }
  unsigned damaged() const { return damaged_; }

  // The part of the record a window [top, end) needs: whole pairs, inside the record.
  struct Part {
    int first = 0;   // counted from 0
    int points = 0;
  };
  static Part part_for(int top, int end);

 private:
  enum class Step { Idle, Count, Blocks, GiveBack };
  void step(pc::Machine& m, bool waiting_for_key);
  void begin(pc::Machine& m, uint64_t now);
  void next_channel(uint64_t now);
  void finish(uint64_t now, bool damaged);
  bool wanted(pc::Machine& m) const;

  Client client_;
  ZoomTarget& target_;
  Hooks hooks_;
  Step step_ = Step::Idle;
  bool active_ = false;          // a whole read in the magnify view stands behind the zoom
  uint64_t whole_at_ns_ = 0;     // when the last whole read ended
  std::optional<uint64_t> count_;   // the acquisition count of the last read
  std::optional<uint64_t> asked_count_;
  bool stopped_ = false;         // the last answer said the instrument stands still
  bool count_only_ = false;      // the refresh asked the count alone
  bool state_missing_ = false;   // its answer lacked the state that one trigger needs
  uint64_t next_ask_ns_ = 0;
  uint64_t shown_second_ = UINT64_MAX;
  bool restart_ = false;         // the refresh stopped the running acquisition
  bool redraw_ = false;          // samples came: Z once the keyboard is free
  uint64_t redraw_taken_ = 0;
  Part part_;
  uint16_t channels_ = 0;        // to read in this refresh
  int current_ = -1;             // channel whose block is awaited
  std::array<std::string, 4> came_;
  std::string zoom_label_;       // magnification of the last refresh, for the strip
  unsigned refreshes_ = 0;
  unsigned damaged_ = 0;
  bool was_damaged_ = false;     // since the last whole read
};

}  // namespace control
