// The PC end of a line to the simulated instrument for its unit tests: texts sent with the
// viewer's pacing, and what arrives collected with the time each character was taken.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/instrument.h"

namespace testing_sim {

using sim::Instrument;
using sim::Scenario;

constexpr uint64_t kMs = 1000000;

inline pc::LineSettings line_8n1(uint32_t baud, pc::Parity p = pc::Parity::None) {
  return pc::LineSettings{baud, 8, 1, p};
}

struct Arrival {
  pc::RxChar ch;
  uint64_t t;
};

// The PC end of the line: sends texts character by character with the viewer's pacing and
// collects what its UART receives, with the time each character was taken.
class PcEnd {
 public:
  explicit PcEnd(const Scenario& s, pc::LineSettings line = line_8n1(19200)) : inst(s) {
    set_line(line);
  }

  void set_line(const pc::LineSettings& l) {
    line_ = l;
    inst.set_pc_line(l);
  }

  // A break of 180 ms, as the viewer's start-up sends it.
  void send_break(uint64_t length = 180 * kMs) {
    inst.line_break(true, now);
    now += length;
    inst.line_break(false, now);
  }

  // Each character 2 ms after the previous one has left, as the viewer's driver paces them.
  void send(const std::string& text) {
    for (char c : text) {
      now += 2 * kMs + sim::frame_ns(line_);
      inst.receive(static_cast<uint8_t>(c), now);
    }
  }

  // What arrives within `span` from now; time moves on to the end of the span.
  std::vector<Arrival> collect(uint64_t span) {
    std::vector<Arrival> got;
    const uint64_t end = now + span;
    while (true) {
      pc::RxChar c;
      while (inst.transmit(now, &c)) got.push_back({c, now});
      uint64_t next = inst.next_event_ns();
      if (next > end) break;
      now = std::max(next, now + 1000);
    }
    now = end;
    return got;
  }

  static std::string text(const std::vector<Arrival>& got) {
    std::string s;
    for (const Arrival& a : got) s.push_back(static_cast<char>(a.ch.value));
    return s;
  }

  std::string reply_to(const std::string& command, uint64_t span = 300 * kMs) {
    send(command);
    return text(collect(span));
  }

  Instrument inst;
  uint64_t now = 10 * kMs;

 private:
  pc::LineSettings line_;
};

}  // namespace testing_sim
