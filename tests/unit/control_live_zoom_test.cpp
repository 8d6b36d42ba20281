// Live zoom on the virtual PC with the simulated instrument: the part of the record it reads
// for a magnify window (whole peak-detect pairs, never past the record), and a stopped
// instrument that is read again only once its count moves, by live zoom as by continuous
// whole reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/live_zoom.h"
#include "control/still_reads.h"
#include "sim/instrument.h"
#include "state/viewer_state.h"
#include "support/virtual_viewer.h"

namespace {

TEST(LiveZoomPart, TheWindowInWholePairsInsideTheRecord) {
  struct Case {
    int top, end, first, points;
  } cases[] = {
      {0, 250, 0, 250},        // x10 at the start
      {1, 251, 0, 252},        // moved by one: both ends widened to a pair
      {2249, 2499, 2248, 252},
      {2250, 2500, 2250, 250},  // at the end
      {1000, 2000, 1000, 1000},  // x2.5
      {-5, 100, 0, 100},       // a stray window held to the record
      {2400, 2600, 2400, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.end));
    const control::LiveZoom::Part p = control::LiveZoom::part_for(c.top, c.end);
    EXPECT_EQ(p.first, c.first);
    EXPECT_EQ(p.points, c.points);
    EXPECT_EQ(p.first % 2, 0);
    EXPECT_EQ(p.points % 2, 0);
  }
}

// Runs the instrument for a moment at `at_ns` on the machine's clock, then stops it again:
// its count moves.
class RunOnce final : public pc::PollHook {
 public:
  RunOnce(sim::Instrument& inst, uint64_t at_ns) : inst_(inst), at_ns_(at_ns) {}
  void poll(pc::Machine& m, bool) override {
    const uint64_t now = m.clock().now_ns();
    if (step_ == 0 && now >= at_ns_) {
      inst_.acquisition().set_running(true, now);
      step_ = 1;
    } else if (step_ == 1 && now >= at_ns_ + 100'000'000) {
      inst_.acquisition().set_running(false, now);
      moved_at_ns = now;
      step_ = 2;
    }
  }
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override {
    return step_ == 0 ? at_ns_ : step_ == 1 ? at_ns_ + 100'000'000 : kNoDeadline;
  }
  uint64_t moved_at_ns = 0;

 private:
  sim::Instrument& inst_;
  uint64_t at_ns_;
  int step_ = 0;
};

// tdsview's own wiring on the virtual clock, over a stopped simulated instrument (CH1 and
// CH2 on).
struct StoppedInstrument {
  explicit StoppedInstrument(const sim::Scenario& s = scenario()) : v(s), inst(v.instrument()) {}
  static sim::Scenario scenario() {
    sim::Scenario s;
    s.acquire.running = false;
    s.channel[2].on = s.channel[3].on = false;
    return s;
  }
  // Runs the program with the continuous reads on, the keys of `keys`, the hooks `more`
  // polled, the host's own traffic told to `host` and the command line's `options`.
  void run_continuous(const char* keys, std::vector<pc::PollHook*> more = {},
                      serial::LineObserver* host = nullptr, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--headless", "--keys", keys});
    host::Viewer& viewer = v.start(std::move(options), std::move(more));
    if (host) viewer.channel().add_observer(host);
    viewer.session().continuous().set_on(true);
    v.run();
  }
  const control::LiveZoom& zoom() { return v.viewer().zoom(); }
  testing_pc::VirtualViewer v;
  sim::Instrument& inst;
};

TEST(LiveZoom, AStoppedInstrumentIsReadAgainOnlyOnceItsCountMoves) {
  StoppedInstrument f;
  sim::Instrument& inst = f.inst;
  struct Block {
    uint64_t at_ns;
    sim::SentBlock b;
  };
  std::vector<Block> blocks;
  inst.on_block([&](const sim::SentBlock& b) { blocks.push_back({f.v.clock().peek(), b}); });

  RunOnce run(inst, 8'000'000'000ull);
  f.run_continuous("M + + + wait:12000 ESC", {&run});
  const control::LiveZoom& zoom = f.zoom();

  // Whole reads of CH1 and CH2 (W, the first press), one zoomed refresh, then nothing until
  // the count moved, and one zoomed refresh after it.
  std::vector<Block> zoomed;
  for (const Block& k : blocks)
    if (k.b.points != sim::kRecordLength) zoomed.push_back(k);
  ASSERT_EQ(zoomed.size(), 4u);
  EXPECT_EQ(zoomed[0].b.points, 250u);
  EXPECT_LT(zoomed[1].at_ns, run.moved_at_ns);
  EXPECT_GT(zoomed[2].at_ns, run.moved_at_ns);
  EXPECT_LT(zoomed[2].at_ns, run.moved_at_ns + 1'500'000'000ull);   // at the next ask
  EXPECT_EQ(zoomed[2].b.channel, 0u);
  EXPECT_EQ(zoomed[3].b.channel, 1u);
  EXPECT_GT(zoomed[2].b.acquisition, zoomed[0].b.acquisition);   // a newer one shown
  // The newer acquisition is in the records at the window's place, the rest as it was.
  for (size_t i = 0; i < 250; ++i) ASSERT_EQ(Curve[0][i], zoomed[2].b.samples[i]) << i;
  EXPECT_EQ(zoom.damaged(), 0u);
}

// An answer that lacks the acquisition state says nothing of whether the instrument runs:
// a stopped instrument whose answers leave STATE out is not asked at the running rate, and
// its record is not read again while its count stands. (Free running: no refresh of
// several channels waits for one trigger, which needs the state.)
TEST(LiveZoom, AnAnswerWithoutTheStateIsNotTakenForARunningInstrument) {
  sim::Scenario s = StoppedInstrument::scenario();
  s.fault.missing_keyword = "STATE";
  StoppedInstrument f(s);
  unsigned zoomed = 0;
  f.inst.on_block([&](const sim::SentBlock& b) { zoomed += b.points != sim::kRecordLength; });
  testing_pc::HostLines host;
  f.run_continuous("M + + + wait:6000 ESC", {}, &host, {"--free-run"});

  // One refresh of CH1 and CH2 after the whole read, then the count asked again (with the
  // state, which stays unknown) at the still instrument's pace: about six times in 6 s.
  EXPECT_EQ(zoomed, 2u);
  const size_t asks = host.count("ACQ:STATE?;NUMAC?") + host.count("ACQ:NUMAC?");
  EXPECT_GE(asks, 3u);
  EXPECT_LE(asks, 9u);
  EXPECT_EQ(host.count("ACQ:STATE STOP"), 0u);
  EXPECT_EQ(f.zoom().damaged(), 0u);
}

// Outside the magnify view the continuous whole reads of a stopped instrument stop too: its
// count is asked about once a second, and its record read again once the count moved; the
// wait and its end are said once each.
TEST(StillReads, AStoppedInstrumentsRecordIsReadAgainOnlyOnceItsCountMoves) {
  StoppedInstrument f;
  std::vector<uint64_t> ch1_at;   // when each whole block of CH1 was sent
  f.inst.on_block([&](const sim::SentBlock& b) {
    if (b.channel == 0 && b.points == sim::kRecordLength) ch1_at.push_back(f.v.clock().peek());
  });
  RunOnce run(f.inst, 8'000'000'000ull);
  // What the run says on stderr, from a file in place of it.
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  std::fflush(stderr);
  const int saved_err = dup(2);
  dup2(fileno(err), 2);
  f.run_continuous("wait:14000 ESC", {&run});
  std::fflush(stderr);
  dup2(saved_err, 2);
  close(saved_err);
  std::vector<std::string> said;
  std::rewind(err);
  char text[512];
  while (std::fgets(text, sizeof text, err))
    if (std::strstr(text, "the instrument ")) said.push_back(std::strstr(text, "the instrument "));
  std::fclose(err);
  const control::StillReads& still = f.v.viewer().still();

  // The first read, then none while the count stood (asked about once a second), then one
  // read of the newer acquisition at the next ask, and none after it.
  ASSERT_EQ(ch1_at.size(), 2u);
  EXPECT_LT(ch1_at[0], run.moved_at_ns);
  EXPECT_GT(ch1_at[1], run.moved_at_ns);
  EXPECT_LT(ch1_at[1], run.moved_at_ns + 3'000'000'000ull);
  EXPECT_GE(still.asked(), 6u);
  EXPECT_LE(still.asked(), 12u);
  // Stopped again after the one new acquisition: said with its number.
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0].rfind("the instrument is stopped (acquisition ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find("): the next read waits for it to acquire"), std::string::npos) << said[0];
  EXPECT_EQ(said[1].rfind("the instrument acquires again (acquisition ", 0), 0u) << said[1];
  EXPECT_EQ(said[2].rfind("the instrument is stopped (acquisition ", 0), 0u) << said[2];
  EXPECT_NE(said[2], said[0]);
}

// A stopped scan (200 ms a division): its count stays 0 however it acquires, so the state is
// asked with it now and then; once someone starts it (at 8 s), the continuous reads read again.
TEST(StillReads, AStoppedScanIsReadAgainOnceItRuns) {
  sim::Scenario s = StoppedInstrument::scenario();
  s.time_per_div = 0.2;
  StoppedInstrument f(s);
  std::vector<uint64_t> ch1_at;
  f.inst.on_block([&](const sim::SentBlock& b) {
    if (b.channel == 0 && b.points == sim::kRecordLength) ch1_at.push_back(f.v.clock().peek());
  });
  struct StartAt final : pc::PollHook {
    sim::Instrument& inst;
    uint64_t at_ns;
    StartAt(sim::Instrument& i, uint64_t t) : inst(i), at_ns(t) {}
    void poll(pc::Machine& m, bool) override {
      if (at_ns && m.clock().now_ns() >= at_ns) {
        inst.acquisition().set_running(true, m.clock().now_ns());
        at_ns = 0;
      }
    }
    uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return at_ns ? at_ns : kNoDeadline; }
  } start(f.inst, 8'000'000'000ull);
  f.run_continuous("wait:16000 ESC", {&start});
  ASSERT_GE(ch1_at.size(), 2u);
  EXPECT_LT(ch1_at[0], 8'000'000'000ull);
  EXPECT_GT(ch1_at[1], 8'000'000'000ull);
  // The state is asked at every fourth ask, about once in 4 s.
  EXPECT_LT(ch1_at[1], 14'000'000'000ull);
}

}  // namespace
