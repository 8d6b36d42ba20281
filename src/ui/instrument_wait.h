// What the viewer waits for from the instrument now, and how the instrument has answered
// that wait so far: the one judge of a silent instrument and of one that sends without end,
// for the end of a headless run and for what the window says.
//
// Two parties wait for the instrument. The program (the system) waits from the time it
// leaves its key wait or last sends (a command's character, a break), until it waits for a
// key again; a look at the keyboard between looks at the line is such a wait. The host waits
// while its own transaction is under way at the program's key wait (HostChannel::in_use).
// Only what came for the wait in progress counts: characters that came before its last
// send (a search's replies at other speeds, an answer long taken) are another wait's.
//
// Add it as a poll hook before the hooks that ask it, and as an observer of the system's
// traffic (the tap: system_side) and of the host's (the host channel: host_side).
#pragma once

#include <cstdint>
#include <string>

#include "line/host_channel.h"
#include "line/line_observer.h"
#include "pc/machine.h"

namespace ui {

class InstrumentWait final : public pc::PollHook {
 public:
  enum class Who { Nobody, Program, Host };

  // `host`: the channel of the host's own talk; none when the host never speaks.
  explicit InstrumentWait(const serial::HostChannel* host) : host_(host) {}
  InstrumentWait(const InstrumentWait&) = delete;
  InstrumentWait& operator=(const InstrumentWait&) = delete;

  serial::LineObserver* system_side() { return &system_; }
  serial::LineObserver* host_side() { return &host_side_; }

  // Who waits for the instrument now.
  Who who() const;
  // When the wait in progress began; 0 when nobody waits.
  uint64_t since_ns() const;
  // The instrument has sent nothing for the wait in progress since then (its start, or the
  // last character that came for it).
  uint64_t silent_since_ns() const;
  // It has been sending for the wait in progress since then; kNoDeadline when nothing came.
  uint64_t sending_since_ns() const;
  // The host's last command line, without its line end ("ACQ:STATE?;NUMAC?").
  const std::string& host_command() const { return host_side_.command; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return kNoDeadline; }

 private:
  // One party's traffic: when it last sent, and what came since.
  struct Side final : serial::LineObserver {
    void line_break(bool on, uint64_t t_ns) override;
    void line_sent(uint8_t byte, uint64_t t_ns) override;
    void line_received(const pc::RxChar& c, uint64_t t_ns) override;
    void began(uint64_t t_ns);
    uint64_t sent_ns = 0;
    uint64_t first_rx_ns = kNoDeadline;   // since sent_ns (or the wait's start)
    uint64_t last_rx_ns = 0;
    std::string line;      // the command line being sent
    std::string command;   // the last whole one
  };
  const Side& side() const { return who() == Who::Host ? host_side_ : system_; }

  const serial::HostChannel* host_;
  Side system_, host_side_;
  bool started_ = false;
  bool at_key_wait_ = false;   // the program's last look at the keyboard was a wait for a key
  bool host_in_use_ = false;
};

}  // namespace ui
