// One trigger for every read: at the program's key wait, before a read key (5 to 8, 0, W,
// and continuous reads' W) reaches the program, the host asks the instrument's acquisition
// state and, if it runs, stops it, so that every channel of the read comes from the one
// acquisition the instrument shows; after the read (at the next key wait in the command
// loop, however the read ended) it starts it again. An instrument already stopped is left
// as it is. With the single policy it takes one fresh acquisition for the read instead
// (stop after sequence, run, wait until done; a key stops the wait) and puts "stop after"
// and the run state back afterwards. The free-run policy sends nothing at all.
//
// The read key is held in the keyboard while the host speaks (pc::Keyboard::hold), so the
// program sees it only once the instrument has confirmed; every command goes through the
// engine's host channel, so no reply reaches the system's receive buffer.
//
// A read of an instrument that the hold set running again after the last read shows an
// acquisition completed since (in average mode, a whole average): the hold asks the count
// until it moves, with the strip counting the seconds, before it stops the instrument; a
// key or kFreshNs ends the wait, and the read takes what the instrument holds and says so.
//
// An instrument that does not answer (older firmware): after one time-out the read goes on
// as before; when the instrument then answers the program's read, the note is said once and
// no acquisition command goes out again in the run (except the one that starts again an
// acquisition the viewer may have stopped). A line that was lost, or that brought nothing
// of the read either (a drop), is a loss, not such an instrument: the next read asks again,
// on the line opened again first.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "control/acquisition_info.h"
#include "control/engine.h"
#include "pc/machine.h"

namespace control {

class AcquisitionHold final : public pc::PollHook {
 public:
  enum class Policy { Hold, Single, FreeRun };
  // How long an answer may take once its query has gone out; once it is late, the query is
  // sent again with kRetryNs for its answer. After a late or missing answer the line must be
  // quiet for kLateQuietNs before the program's key goes, so that no late reply reaches it.
  static constexpr uint64_t kAnswerNs = 500'000'000;
  static constexpr uint64_t kRetryNs = 2'000'000'000;
  static constexpr uint64_t kLateQuietNs = 1'000'000'000;
  // The longest wait for a single sequence.
  static constexpr uint64_t kSingleNs = 30'000'000'000;
  // The longest wait for a new acquisition, and how often its count is asked meanwhile.
  static constexpr uint64_t kFreshNs = 10'000'000'000;
  static constexpr uint64_t kFreshAskNs = 50'000'000;
  // A count that stays 0 this long in the wait may be a scan's (100 ms a division and
  // slower, AUTO trigger), which counts nothing: the hold asks whether it scans. A scan's
  // new acquisition is a whole sweep since the start again (ten divisions), with this
  // margin for the start again's way down the line.
  static constexpr uint64_t kScanAskNs = 300'000'000;
  static constexpr uint64_t kSweepMarginNs = 50'000'000;
  // How often a lost line is tried again while an acquisition the viewer stopped waits to
  // run again.
  static constexpr uint64_t kReopenNs = 1'000'000'000;

  // `ready`: the program is in its command loop (the instrument was found).
  AcquisitionHold(Engine& engine, Policy policy, std::function<bool()> ready);

  // The instrument does not answer: said once (line 0, strip, stderr are the caller's).
  void on_note(std::function<void(const std::string&)> f) { note_ = std::move(f); }
  // No new acquisition came for a read within the wait's limit, or a key stopped the wait:
  // said for each such read (stderr, the logger's line; the files say it by themselves).
  void on_not_new(std::function<void(const std::string&)> f) { not_new_ = std::move(f); }
  // Whenever what the strip shows changes.
  void on_change(std::function<void()> f) { changed_ = std::move(f); }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

  Policy policy() const { return policy_; }
  // The acquisition of the read in progress, or of the last read.
  const AcquisitionInfo& info() const { return info_; }
  // What the strip says now: a wait under way ("waiting for a single acquisition: 3 s  any
  // key stops"), else the last read's acquisition ("held by the viewer, sample,
  // acquisition 57"); "" before the first read.
  std::string strip_text(uint64_t now_ns) const;
  // Waits for a new acquisition so far, and how long the last one took (benchmarks).
  unsigned fresh_waits() const { return fresh_waits_; }
  uint64_t last_fresh_wait_ns() const { return last_fresh_wait_ns_; }
  // The acquisition is stopped by the viewer and not yet started again.
  bool holding() const { return restart_ != Restart::None; }
  // Nothing of its own under way on the line: another of the host's may speak.
  bool idle() const { return step_ == Step::Idle || step_ == Step::Off; }
  // The host speaks before a read (holding, waiting for a single acquisition), or says what
  // became of a single sequence it stopped: what the strip shows then stands for what the
  // program does.
  bool busy() const;
  // A flag set asynchronously (SIGINT, SIGTERM) ends the program at once, even in a read:
  // the acquisition is started again first, then `end` is called.
  void watch_stop(const volatile std::sig_atomic_t* flag, std::function<void()> end) {
    stop_ = flag;
    end_ = std::move(end);
  }
  // The program ends (ESC, a signal, the window closed, an exit): an acquisition the
  // viewer stopped runs again, as far as the line lets it.
  void release_at_exit(pc::Machine& m);

 private:
  enum class Step {
    Idle,       // nothing under way
    Ask,        // ACQ? sent
    Unseen,     // stopped by the viewer, not seen running since: its count asked
    Fresh,      // waiting for an acquisition newer than the last read's: its count asked
    Scan,       // the count stays 0: the time base and trigger mode asked (a scan?)
    Stop,       // the stop (or the count) sent; its answer awaited
    Displayed,  // SEL? sent (peak detect): a displayed channel's point format is asked
    Preamble,   // WFMPRE:PT_FMT? sent (peak detect)
    Single,     // a single sequence under way, *OPC? awaited
    Owed,       // a single sequence stopped: its owed *OPC? answer awaited
    Count,      // the count after a single sequence
    GiveBack,   // done speaking; the key goes to the program once the line is quiet
    Reading,    // the program has the key; the read runs
    Restart,    // the acquisition's start sent; the line to grow quiet
    Off,        // not answered, or free running: nothing more
  };
  enum class Restart { None, Run, Single };

  void step(pc::Machine& m, bool waiting_for_key);
  void start(pc::Machine& m, uint64_t now, bool with_key);
  bool answered(uint64_t now);   // a line came and parsed into got_
  void count_known(pc::Machine& m, uint64_t now);
  void finish_speaking(pc::Machine& m, uint64_t now, bool give_key);
  void not_answered(pc::Machine& m, uint64_t now);
  void judge_doubt();
  void give_key(pc::Machine& m);   // the read goes to the program
  void restart_commands();
  void ask(Command c) { ask(std::string(command_text(c))); }
  void ask(std::string line);
  bool ask_again();
  void stop_for_read(uint64_t now, bool fresh);
  void start_fresh_wait(uint64_t now);
  void changed() {
    if (changed_) changed_();
  }

  Client client_;
  Policy policy_;
  std::function<bool()> ready_;
  std::function<void(const std::string&)> note_;
  std::function<void()> changed_;
  std::function<void(const std::string&)> not_new_;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  std::function<void()> end_;

  Step step_ = Step::Idle;
  Restart restart_ = Restart::None;   // what the instrument needs after the read
  bool was_running_ = false;          // before a single sequence
  bool was_sequence_ = false;
  bool stopped_by_us_ = false;        // this read's stop went out
  bool stopped_unseen_ = false;       // stopped by the viewer, not seen running since
  static constexpr uint64_t kUnknownCount = ~uint64_t{0};
  uint64_t stopped_count_ = kUnknownCount;   // the count when the viewer stopped it
  bool single_cut_ = false;           // a single sequence cut by a lost line: stop it first
  uint64_t run_sent_ns_ = 0;          // when the viewer's start again went out
  bool scan_asked_ = false;           // this wait asked whether the instrument scans
  uint64_t sweep_done_ns_ = 0;        // a scan: when its sweep since the start again is whole
  bool drop_key_ = false;             // the held key goes, not to the program
  std::string last_ask_;              // the last query, for asking again
  bool retried_now_ = false;          // the last query was asked again
  bool heard_since_ask_ = false;      // a line came since the last query
  bool retried_ = false;              // a query of this transaction was
  bool ran_by_us_ = false;            // the instrument runs since the hold's start again
  uint64_t fresh_need_ = 0;           // the count that makes an acquisition new
  uint64_t fresh_since_ = 0;
  uint64_t fresh_until_ = 0;
  uint64_t next_count_ask_ = 0;       // 0: a count query is out
  unsigned fresh_waits_ = 0;
  uint64_t last_fresh_wait_ns_ = 0;
  uint64_t single_until_ = 0;
  uint64_t single_since_ = 0;
  uint64_t shown_second_ = 0;
  uint64_t taken_at_give_ = 0;        // the machine's keys taken when the key went back
  uint64_t received_at_give_ = 0;     // the system's characters received then
  bool doubt_ = false;                // not answered: the read is to tell whether the line was
  bool noted_ = false;                // the note of an instrument that does not answer is said
  uint64_t next_reopen_ = 0;
  AcquireAnswer got_;
  AcquisitionInfo info_;
  AcquisitionInfo pending_;           // the read being prepared
  std::string status_;                // a stopped single sequence, said on the strip
};

}  // namespace control
