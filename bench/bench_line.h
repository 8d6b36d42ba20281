// What the read benchmarks share: the line that counts what crosses it, the watchdog that
// ends a read that lost a byte, the machine as tdsview builds it, the floor of a read,
// processor time and medians.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include <functional>
#include <memory>

#include "core/core.h"
#include "host/options.h"
#include "line/forwarding_backend.h"
#include "line/host_channel.h"
#include "line/line_observer.h"
#include "line/line_tap.h"
#include "control/traffic_decoder.h"
#include "link/link.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "pc/serial_backend.h"
#include "pc/uart8250.h"
#include "ui/activity_title.h"
#include "ui/continuous_reads.h"
#include "ui/detection_witness.h"
#include "ui/instrument_wait.h"
#include "ui/not_found_report.h"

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

// The machine as tdsview builds it, on the real clock, resting in fine waits as tdsview
// does, its UART over `line` (the bench's chain of back ends to the instrument) through the
// tap whose traffic tdsview's own poll hooks follow, with the hooks that every tdsview run
// has (what the viewer waits for, the telling at the Retry/Abort prompt) and the watchdog
// polled, installed as the platform and started up. `host`: the channel of the host's own
// talk, when the bench has one. Made after the line, so that it goes first.
struct BenchMachine {
  explicit BenchMachine(pc::SerialBackend& line,
                        std::function<void(const std::string&)> failure = nullptr,
                        serial::HostChannel* host = nullptr)
      : machine(clock, *screen),
        tap(line),
        uart(clock, tap, std::move(failure), [this] { machine.note_serial_activity(); }),
        wait(host) {
    machine.rest_in_fine_waits(kTimerCounts1ms);
    tap.add_observer(&witness);
    tap.add_observer(&traffic);
    tap.add_observer(wait.system_side());
    if (host) host->add_observer(wait.host_side());
    machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);
    machine.add_poll_hook(&wait);
    machine.add_poll_hook(&not_found);
    machine.add_poll_hook(&watchdog);
    installed = std::make_unique<pc::ScopedPlatform>(machine);
    start_up();
  }
  pc::RealClock clock;
  std::unique_ptr<pc::Framebuffer> screen = std::make_unique<pc::Framebuffer>();
  pc::Machine machine;
  serial::LineTap tap;
  pc::Uart8250 uart;
  control::TrafficDecoder traffic;
  ui::ActivityTitle activity{traffic};
  ui::DetectionWitness witness;
  ui::InstrumentWait wait;
  ui::NotFoundReport not_found{activity, witness, "", ui::port_kind("", true)};
  Watchdog watchdog;
  std::unique_ptr<pc::ScopedPlatform> installed;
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

// The end of every read of a continuous run, with the line's floor of that read. While it
// lives it is the system's read hook (a plain function, so one log at a time), and tells
// the continuous reads that a read ended.
struct ReadEnd {
  uint64_t t_ns;
  double floor_ns;
};

class ReadEndLog {
 public:
  ReadEndLog(pc::Clock& clock, CountingLine& line, ui::ContinuousReads& continuous)
      : clock_(clock), line_(line), continuous_(continuous) {
    current() = this;
    AfterWaveformRead = on_read_end;
  }
  ~ReadEndLog() {
    AfterWaveformRead = nullptr;
    current() = nullptr;
  }
  ReadEndLog(const ReadEndLog&) = delete;
  ReadEndLog& operator=(const ReadEndLog&) = delete;

  std::vector<ReadEnd> ends;

 private:
  static ReadEndLog*& current() {
    static ReadEndLog* log = nullptr;
    return log;
  }
  static void on_read_end(uint16_t) {
    ReadEndLog& l = *current();
    l.ends.push_back({l.clock_.now_ns(), line_floor_ns(l.line_)});
    l.line_.reset_counts();
    l.continuous_.on_read();
  }

  pc::Clock& clock_;
  CountingLine& line_;
  ui::ContinuousReads& continuous_;
};

}  // namespace bench
