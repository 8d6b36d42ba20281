// Runs the simulated instrument in real time on a host port: characters reach the viewer when
// their last bit would have arrived at the line's baud rate, the viewer's characters are taken
// at its own rate, and between events the process sleeps in poll(). What the viewer may
// have sent ahead of the line, and what the instrument may have queued for it, are bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/viewer_port.h"
#include "sim/instrument.h"
#include "sim/pty_break.h"

namespace sim {

class RealtimeServer {
 public:
  RealtimeServer(Instrument& inst, ViewerPort& port) : inst_(inst), port_(port) {}
  // Serves until stop_fd becomes readable: returns 0; or 1 when the port fails, with *why.
  int run(int stop_fd, std::string* why);
  // Told when a viewer is dropped for sending more than the line carries or not reading.
  void on_notice(std::function<void(const std::string&)> f) { notice_ = std::move(f); }

 private:
  // A viewer that floods or does not read: dropped where the port can, else slowed down.
  bool drop(const std::string& why);
  std::function<void(const std::string&)> notice_;
  Instrument& inst_;
  ViewerPort& port_;
  PtyBreak pty_break_;   // a port whose opening stands for a break carries no break
};

// CLOCK_MONOTONIC in nanoseconds.
uint64_t monotonic_ns();

}  // namespace sim
