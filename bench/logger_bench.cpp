// Memory of a long logging run against a short one: the logger (statistics, trend series and
// file, the --save-when condition and the reads kept before it, the saves of the reads that
// meet it) fed the reads of the simulated instrument's CH1, whose frequency steps near the
// run's end, on a virtual clock (each read six seconds after the last, stamped so). Each run
// is a child process of its own; the figure is the most heap in use after any read (malloc's
// count of bytes allocated, whether touched or not), with the peak resident size beside it.
//
// Usage: logger_bench [--reads N]. Prints a row for bench/run: figure, measured, reference,
// ratio, goal, 1 when met (tab-separated).
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "formats/file_names.h"
#include "host/last_read.h"
#include "host/read_logger.h"
#include "pc/framebuffer.h"
#include "sim/scenario.h"
#include "sim/signals.h"
#include "ui/read_tally.h"

namespace {

constexpr unsigned kKeepBefore = 5;
constexpr unsigned kSteppedReads = 3;   // the last reads, after the step, are saved

records::ChannelRecord ch1_record(const sim::SignalGenerator& g, uint64_t acquisition,
                                  const records::Stamp& stamp) {
  records::ChannelRecord r;
  r.read_at = stamp;
  r.probe = 10;
  r.vscale = 100000;   // 1 V/div
  r.position = "0.0E0";
  r.coupling = r.bandwidth = r.invert = 0;
  r.time_scale = "5.0E-4";
  r.main_posi = "0.0E0";
  r.trig_ch = 0;
  r.trig_level = "2.0E-1";
  const sim::Record rec = g.record(0, acquisition);
  r.levels.assign(rec.begin(), rec.end());
  r.acquisition.mode = "sample";
  r.acquisition.hold = "single sequence";
  r.acquisition.count = 1;
  return r;
}

records::Stamp stamp_at(uint64_t seconds_since_start, unsigned ms) {
  const time_t t = time_t(1798761600 + seconds_since_start);   // 2027-01-01, local time
  std::tm tm{};
  localtime_r(&t, &tm);
  return records::stamp_from_tm(tm, int(ms));
}

size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// One logging run of `reads` reads into `dir`; the most heap in use after any read, in bytes.
size_t logging_run(unsigned reads, const std::string& dir) {
  sim::Scenario s;
  for (int ch = 1; ch < 4; ++ch) s.channel[size_t(ch)].on = false;
  s.step_after = reads > kSteppedReads ? reads - kSteppedReads + 1 : 1;
  s.channel[0].step_frequency = 2000;
  const sim::SignalGenerator g(s);
  uint64_t acquisition = 0;
  uint64_t virtual_ns = 0;
  records::Stamp stamp;
  host::LastRead last([&](uint16_t, const records::Stamp& at) {
    return ch1_record(g, acquisition, at);
  });
  ui::ReadTally tally;
  host::LoggerChecks checks;
  std::string why;
  checks.condition = records::ReadCondition::parse("CH1.freq > 1.5k", &why);
  checks.keep_before = kKeepBefore;
  host::SaveSet set;
  host::ReadLogger::Hooks hooks;
  hooks.logging = [] { return true; };
  hooks.now_ns = [&virtual_ns] { return virtual_ns; };
  hooks.not_written = [](const std::string& w) { std::fprintf(stderr, "not written: %s\n", w.c_str()); };
  host::ReadLogger logger(std::move(checks), dir, set, last, tally, hooks,
                          {{"instrument", "simulated TDS2024 (logger_bench)"}});
  pc::Framebuffer screen;
  size_t peak = 0;
  for (unsigned i = 1; i <= reads; ++i) {
    acquisition = i;
    virtual_ns += 6'000'000'000ull;
    stamp = stamp_at(6ull * i, i % 1000);
    last.stamp_every_read(stamp);
    last.read_ended(1, screen);
    if (logger.decide(1)) {
      const host::LastRead::Complete& c = *last.complete();
      std::string png;
      std::vector<std::string> files;
      if (!host::save_record_set(dir, c.stamp, c.records, c.screen, &png, &why, nullptr, set, &files))
        std::fprintf(stderr, "save: %s\n", why.c_str());
      logger.saved_files(std::move(files));
    }
    logger.finish_read();
    peak = std::max(peak, heap_in_use());
  }
  logger.finish_run();
  return peak;
}

struct Measured {
  size_t heap = 0;
  long max_rss_kb = 0;
};

// The run in a child process: its heap at the end and its peak resident size.
Measured in_child(unsigned reads) {
  char tmpl[] = "/tmp/logger_bench.XXXXXX";
  const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const size_t heap = logging_run(reads, dir);
    if (write(fds[1], &heap, sizeof heap) != ssize_t(sizeof heap)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Measured m;
  if (read(fds[0], &m.heap, sizeof m.heap) != ssize_t(sizeof m.heap)) m.heap = 0;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.max_rss_kb = usage.ru_maxrss;
  const std::string rm = "rm -rf '" + dir + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned reads = 10000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--reads") == 0) reads = unsigned(std::max(11, std::atoi(argv[i + 1])));
  const Measured shorter = in_child(10);
  const Measured longer = in_child(reads);
  const double ratio = shorter.heap ? double(longer.heap) / double(shorter.heap) : 0;
  char figure[96], measured[64], reference[96], r[32];
  std::snprintf(figure, sizeof figure, "peak heap of a %u-read logging run", reads);
  std::snprintf(measured, sizeof measured, "%.0f kB", double(longer.heap) / 1024);
  std::snprintf(reference, sizeof reference, "10 reads %.0f kB (RSS %ld/%ld kB)",
                double(shorter.heap) / 1024, longer.max_rss_kb, shorter.max_rss_kb);
  std::snprintf(r, sizeof r, "%.3f", ratio);
  std::printf("%s\t%s\t%s\t%s\t%s\t%d\n", figure, measured, reference, r, "<= 1.05",
              ratio > 0 && ratio <= 1.05 ? 1 : 0);
  return 0;
}
