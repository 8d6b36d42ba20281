// tdsview's own wiring (host::Viewer) on a virtual clock, over a simulated instrument the
// test holds: the program as it runs, without a process, a pty or real time.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/sim_backend.h"
#include "host/viewer.h"
#include "line/line_observer.h"
#include "pc/clock.h"
#include "sim/instrument.h"
#include "sim/scenario.h"

namespace testing_pc {

class VirtualViewer {
 public:
  explicit VirtualViewer(const sim::Scenario& s = {}, uint64_t clock_step_ns = 1000);
  // Builds the viewer for tdsview's command line `args` (without the program's name), with
  // the hooks `more` polled after its own; `line`: the far end in place of the simulated
  // instrument held here. The viewer built before is gone first.
  host::Viewer& start(std::vector<std::string> args, std::vector<pc::PollHook*> more = {},
                      std::unique_ptr<pc::SerialBackend> line = nullptr);
  // Runs the program to its end: its exit code.
  int run();

  host::Viewer& viewer() { return *viewer_; }
  sim::Instrument& instrument() { return instrument_; }
  pc::VirtualClock& clock() { return clock_; }
  // The lines the run's report put on stderr ("tdsview: ...\n"), in order; they go to stderr
  // too.
  const std::vector<std::string>& said() const { return said_; }

 private:
  pc::VirtualClock clock_;
  sim::Instrument instrument_;
  std::vector<std::string> said_;
  std::unique_ptr<host::Viewer> viewer_;
};

// The host's own command lines as they went out (an observer of the viewer's channel()).
struct HostLines final : serial::LineObserver {
  void line_sent(uint8_t byte, uint64_t) override {
    if (byte != '\r') {
      line += char(byte);
      return;
    }
    lines.push_back(line);
    line.clear();
  }
  size_t count(const std::string& c) const { return size_t(std::count(lines.begin(), lines.end(), c)); }
  std::string line;   // the one going out
  std::vector<std::string> lines;
};

}  // namespace testing_pc
