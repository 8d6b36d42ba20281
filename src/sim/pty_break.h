// What a pty shows of the viewer's break: nothing but a quiet line. A pty carries no break,
// so tdssim on a pty takes the line quiet for at least a break's length after the viewer
// opened the port or sent something (and after the instrument's own last character: a viewer
// does not break while an answer comes in) as the end of a break, and answers it, until the
// viewer shows that it is past its detection: it sends again after a wake-up answer, or it
// reads a waveform block. In the command loop the viewer's quiet is then only quiet. While it has not heard one (it missed the answer,
// it sits at its Retry prompt), the answer comes again after longer and longer quiet, so that
// a Retry finds the instrument without a backlog of answers building up. When the
// instrument's own line settings change (the viewer's settings search switched it), the viewer
// has to find it again at the new settings, and its next quiet is a break again.
#pragma once

#include <cstdint>

namespace sim {

class PtyBreak {
 public:
  // The viewer's shortest break: three ticks of the PC's clock.
  static constexpr uint64_t kBreakNs = 164'794'000;
  // The longest quiet between two answers to a viewer that has not heard one.
  static constexpr uint64_t kLongestRepeatNs = 8'000'000'000;

  // The viewer opened the port (again): it has heard nothing yet.
  void opened(uint64_t t_ns);
  // A character from the viewer, complete at t_ns.
  void viewer_sent(uint64_t t_ns);
  // The instrument's output runs until until_ns.
  void instrument_sends_until(uint64_t until_ns);
  // The instrument's own baud rate or parity changed at t_ns: a new detection follows.
  void line_changed(uint64_t t_ns);
  // The viewer has read a waveform block: it has found the instrument.
  void viewer_reads() { awake_ = true; }
  // Whether a break is to be taken as over at t_ns; true once for each time it is due.
  bool take_due(uint64_t t_ns);
  // When take_due will next be true (kNone: not before the viewer does something).
  uint64_t next_due_ns() const;
  static constexpr uint64_t kNone = ~uint64_t{0};

 private:
  bool connected_ = false;
  bool answered_ = false;    // a wake-up answer has gone out since the opening
  bool awake_ = false;       // the viewer sent something after a wake-up answer
  uint64_t due_ns_ = 0;      // when the current quiet counts as a break
  uint64_t repeat_ns_ = kBreakNs;
};

}  // namespace sim
