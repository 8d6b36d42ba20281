// The real-time loop of tdssim.
#include "sim/realtime_server.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace sim {

namespace {

// Something the viewer did, to be given to the instrument at its time.
struct Due {
  enum Kind { Byte, Flawed, BreakOn, BreakOff } kind;   // Flawed: came with a line error
  uint8_t byte;
  uint64_t t;
  pc::LineSettings line;  // the viewer's settings when it sent the byte
};

constexpr uint64_t kIdleCheckNs = 20000000;  // how often to look for the viewer without inotify
constexpr uint64_t kMaxSleepNs = 1000000000;
// A viewer waits for its answers: more than this many bytes sent ahead of the line is a
// flood (the viewer's own commands are a few dozen bytes; its probes a few hundred).
constexpr size_t kMaxDue = 4096;
// The instrument takes no more commands while this much of its output is still to go (a
// peer that sends queries without reading their answers), as a full output queue would.
constexpr uint64_t kMaxAheadNs = 10000000000ull;
// What may wait while the instrument is that far behind: a viewer never gets there.
constexpr size_t kMaxDueBehind = 256;
// Characters that have arrived but that the viewer has not taken.
constexpr size_t kMaxOut = 1u << 20;

}  // namespace

uint64_t monotonic_ns() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

bool RealtimeServer::drop(const std::string& why) {
  if (!port_.drop_client()) return false;
  if (notice_) notice_("viewer dropped: " + why);
  return true;
}

int RealtimeServer::run(int stop_fd, std::string* why) {
  bool was_connected = false;
  std::deque<Due> due;
  std::vector<uint8_t> out;     // characters that have arrived, not yet written
  std::vector<PortInput> got;
  uint64_t last_in = 0;         // when the viewer's last character was complete
  uint64_t blocks_at_open = 0;  // waveform blocks sent before the viewer opened the port
  pc::LineSettings own_line = inst_.line();   // the instrument's settings, to see them change

  while (true) {
    uint64_t t = monotonic_ns();
    bool reopened = port_.take_reopened();
    bool connected = port_.connected();
    if (connected != was_connected || (connected && reopened)) {
      was_connected = connected;
      if (connected) {
        inst_.set_pc_line(port_.peer_line(inst_.line()));
        if (port_.opening_is_break()) {
          pty_break_.opened(t);
          blocks_at_open = inst_.blocks_sent();
        }
      } else {
        // The line starts afresh for the next viewer.
        out.clear();
        due.clear();
        last_in = 0;
        inst_.pc_port_closed(t);
      }
    }

    if (connected && due.size() < kMaxDue) {
      // The viewer's settings as they were before these bytes were read: it waits before it
      // writes after a change of its settings, but may change them right after writing.
      const pc::LineSettings sent_at = port_.peer_line(inst_.line());
      got.clear();
      if (!port_.read(&got, why)) return 1;
      // Bytes that came together left the viewer's UART one character time apart.
      const uint64_t frame = frame_ns(sent_at);
      for (const PortInput& in : got) {
        if (in.kind == PortInput::Break) {
          // A device reports a break once it has lasted a character; its end is not told.
          uint64_t on = std::max(t, last_in);
          last_in = on + frame_ns(inst_.line());
          due.push_back(Due{Due::BreakOn, 0, on, sent_at});
          due.push_back(Due{Due::BreakOff, 0, last_in, sent_at});
          continue;
        }
        last_in = std::max(t, last_in + frame);
        due.push_back(Due{in.kind == PortInput::Flawed ? Due::Flawed : Due::Byte, in.byte,
                          last_in, sent_at});
        pty_break_.viewer_sent(last_in);
      }
      const bool behind = inst_.sending() && inst_.sending_until_ns() > t + kMaxAheadNs;
      if (due.size() >= kMaxDue &&
          drop("it sends faster than the line carries (" + std::to_string(due.size()) +
               " bytes ahead)"))
        continue;
      if (behind && due.size() > kMaxDueBehind &&
          drop("it asks without reading the answers (" +
               std::to_string((inst_.sending_until_ns() - t) / 1000000000ull) +
               " s of answers waiting)"))
        continue;
    }

    // While the instrument has more than kMaxAheadNs of output queued, commands wait.
    const uint64_t held_until =
        inst_.sending() && inst_.sending_until_ns() > t + kMaxAheadNs ? inst_.sending_until_ns() - kMaxAheadNs : 0;
    while (!due.empty() && due.front().t <= t && !(held_until && due.front().kind != Due::BreakOn &&
                                                   due.front().kind != Due::BreakOff)) {
      const Due& d = due.front();
      inst_.set_pc_line(d.line);
      switch (d.kind) {
        case Due::Byte: inst_.receive(d.byte, d.t); break;
        case Due::Flawed: break;   // its time passes; the instrument ignores such characters
        case Due::BreakOn: inst_.line_break(true, d.t); break;
        case Due::BreakOff: inst_.line_break(false, d.t); break;
      }
      due.pop_front();
    }
    if (connected) inst_.set_pc_line(port_.peer_line(inst_.line()));
    if (inst_.line() != own_line) {
      own_line = inst_.line();
      if (connected && port_.opening_is_break()) pty_break_.line_changed(t);
    }
    if (connected && port_.opening_is_break()) {
      if (inst_.blocks_sent() != blocks_at_open) pty_break_.viewer_reads();
      if (inst_.sending()) pty_break_.instrument_sends_until(inst_.sending_until_ns());
      if (due.empty() && pty_break_.take_due(t)) inst_.pc_port_opened(t);
    }

    pc::RxChar c;
    while (inst_.transmit(t, &c))
      if (connected) out.push_back(c.value);
    if (!out.empty()) {
      long w = port_.write(out.data(), out.size(), why);
      if (w < 0) return 1;
      out.erase(out.begin(), out.begin() + w);
      // A reader that takes nothing: dropped, or (a pty) the oldest characters lost, as a
      // UART that is not read loses them.
      if (out.size() > kMaxOut && !drop(std::to_string(out.size()) + " bytes not read"))
        out.erase(out.begin(), out.begin() + (out.size() - kMaxOut));
    }

    // A serial device takes the instrument's new settings once its output has left.
    if (connected && !inst_.sending()) port_.follow(inst_.line());

    // Sleep until the next character is due, the viewer sends or comes, or a signal.
    uint64_t next = inst_.next_event_ns();
    if (!due.empty()) next = std::min(next, held_until ? held_until : due.front().t);
    if (connected && port_.opening_is_break()) next = std::min(next, pty_break_.next_due_ns());
    uint64_t now = monotonic_ns();
    uint64_t sleep = next == kNever ? kMaxSleepNs : (next > now ? next - now : 0);
    if (!connected && port_.notify_fd() < 0) sleep = std::min(sleep, kIdleCheckNs);
    sleep = std::min(sleep, kMaxSleepNs);

    struct pollfd fds[3];
    nfds_t n = 0;
    fds[n++] = pollfd{stop_fd, POLLIN, 0};
    if (port_.notify_fd() >= 0) fds[n++] = pollfd{port_.notify_fd(), POLLIN, 0};
    if (connected)
      fds[n++] = pollfd{port_.fd(), static_cast<short>((due.size() < kMaxDue ? POLLIN : 0) |
                                                       (out.empty() ? 0 : POLLOUT)), 0};
    struct timespec ts {static_cast<time_t>(sleep / 1000000000ull),
                        static_cast<long>(sleep % 1000000000ull)};
    int r = ppoll(fds, n, &ts, nullptr);
    if (r > 0 && (fds[0].revents & POLLIN)) return 0;
  }
}

}  // namespace sim
