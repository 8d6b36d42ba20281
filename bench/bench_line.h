// What the read benchmarks share: the line that counts what crosses it, the watchdog that
// ends a read that lost a byte, tdsview's options for a viewer built through host::Viewer,
// the floor of a read, processor time and medians.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "host/options.h"
#include "line/forwarding_backend.h"
#include "line/line_observer.h"
#include "pc/machine.h"
#include "pc/serial_backend.h"

namespace bench {

constexpr double kPacingNs = 2e6;   // two 1 ms units before each command character

// What crossed a line: characters sent, characters received, and replies (a run of
// received characters after characters were sent), at the line's character time.
class LineCounts {
 public:
  uint64_t char_ns() const { return line_.char_ns(); }
  void reset_counts() {
    sent = received = replies = 0;
    answered_ = true;
  }
  uint64_t sent = 0, received = 0, replies = 0;
  std::vector<uint64_t>* sent_at = nullptr;   // when each character went out, if wanted

 protected:
  void count_settings(const pc::LineSettings& l) { line_ = l; }
  void count_sent(uint64_t t) {
    if (sent_at) sent_at->push_back(t);
    ++sent;
    answered_ = false;
  }
  void count_received() {
    ++received;
    if (!answered_) ++replies;
    answered_ = true;
  }

 private:
  pc::LineSettings line_;
  bool answered_ = true;
};

// The simulated instrument's line, counting what crosses it.
class CountingLine final : public serial::ForwardingBackend, public LineCounts {
 public:
  explicit CountingLine(pc::SerialBackend& inner) : ForwardingBackend(inner) {}
  void configure(const pc::LineSettings& l) override {
    count_settings(l);
    ForwardingBackend::configure(l);
  }
  void transmit(uint8_t b, uint64_t t) override {
    count_sent(t);
    ForwardingBackend::transmit(b, t);
  }
  bool receive(uint64_t t, pc::RxChar* c) override {
    if (!ForwardingBackend::receive(t, c)) return false;
    count_received();
    return true;
  }
};

// The same counts of the traffic a line tap shows (the program's own, above the host's).
class CountingObserver final : public serial::LineObserver, public LineCounts {
 public:
  void line_configured(const pc::LineSettings& l, uint64_t) override { count_settings(l); }
  void line_sent(uint8_t, uint64_t t) override { count_sent(t); }
  void line_received(const pc::RxChar&, uint64_t) override { count_received(); }
};

// A read that lost a byte waits for it for ever: a key press ends it after a generous time,
// and its record then differs from the one sent.
class Watchdog final : public pc::PollHook {
 public:
  void arm(uint64_t deadline_ns) { deadline_ns_ = deadline_ns; }
  void poll(pc::Machine& m, bool) override {
    if (m.clock().now_ns() < deadline_ns_) return;
    deadline_ns_ = kNoDeadline;
    m.keyboard().press('x');
  }
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return deadline_ns_; }

 private:
  uint64_t deadline_ns_ = kNoDeadline;
};

// The program's end, thrown by a viewer's end of program (Viewer::Seams::exit).
struct ProgramEnd {};

// tdsview's options for the command line `args` (without the program's name).
inline host::Options viewer_options(std::vector<std::string> args) {
  args.insert(args.begin(), "tdsview");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return host::parse_options(int(argv.size()), argv.data(), nullptr).options;
}

inline double cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The --runs N option of the read benchmarks (at least 1).
inline int runs_option(int argc, char** argv, int fallback = 5) {
  int runs = fallback;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  return runs;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The serial line's floor of a read: the pacing before every command character, the wire
// time of every byte received and of the last character of each answered command.
inline double line_floor_ns(const LineCounts& line) {
  return kPacingNs * double(line.sent) +
         double(line.char_ns()) * double(line.received + line.replies);
}

// The end of a read, with the line's floor of that read.
struct ReadEnd {
  uint64_t t_ns;
  double floor_ns;
};

}  // namespace bench
