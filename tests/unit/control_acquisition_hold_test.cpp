// Holding the acquisition for a read, on the virtual PC with the simulated instrument: the
// host's queries at the key wait and their answers kept from the system, the read of one
// acquisition, the start again after it, and after a line that was lost while it was held;
// the instrument's answers as the host reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "host/key_script.h"
#include "host/sim_backend.h"
#include "line/host_channel.h"
#include "sim/instrument.h"
#include "state/viewer_state.h"
#include "support/virtual_pc.h"
#include "control/acquisition_hold.h"
#include "control/acquisition_info.h"
#include "control/instrument_setup.h"

namespace {

// The simulated instrument on a line that can be lost and come back: while lost nothing
// passes, the loss is told once and opening fails until `back_ns` on the machine's clock.
class LosableLine final : public pc::SerialBackend {
 public:
  LosableLine(const sim::Scenario& s, pc::Clock& clock) : inst(s), sim_(inst), clock_(clock) {}
  bool open(std::string* why) override {
    if (lost && clock_.now_ns() >= back_ns) lost = told = false;
    if (lost) *why = " Can't open sim: gone";
    return !lost;
  }
  void configure(const pc::LineSettings& l) override { sim_.configure(l); }
  void set_break(bool on, uint64_t t) override { sim_.set_break(on, t); }
  void set_modem(bool dtr, bool rts) override { sim_.set_modem(dtr, rts); }
  void transmit(uint8_t b, uint64_t t) override {
    if (lost) return;
    sent += static_cast<char>(b);
    if (eat.empty()) {
      sim_.transmit(b, t);
    } else {
      // Held while it may be the line to eat; eaten whole, or passed on once it is not it.
      eating_ += static_cast<char>(b);
      if (eat.compare(0, eating_.size(), eating_) != 0) {
        for (char c : eating_) sim_.transmit(static_cast<uint8_t>(c), t);
        eating_.clear();
      } else if (eating_ == eat) {
        eat.clear();
        eating_.clear();
      }
    }
    if (after_send) after_send();
  }
  bool receive(uint64_t t, pc::RxChar* c) override { return !lost && sim_.receive(t, c); }
  bool take_failure(std::string* why) override {
    if (!lost || told) return false;
    told = true;
    *why = " Lost sim";
    return true;
  }

  sim::Instrument inst;
  std::string sent;   // everything that went out on the line, system's and host's
  std::function<void()> after_send;
  bool lost = false, told = false;
  uint64_t back_ns = UINT64_MAX;
  // The next time this command line goes out, the line eats it whole, unnoticed (noise).
  std::string eat;

 private:
  std::string eating_;
  host::SimBackend sim_;
  pc::Clock& clock_;
};

struct HeldLine {
  testing_pc::VirtualPc pc;
  LosableLine line;
  serial::HostChannel channel;
  control::Engine engine{channel};
  std::vector<sim::SentBlock> blocks;
  explicit HeldLine(const sim::Scenario& s = {}) : line(s, pc.clock()), channel(line) {
    pc.use_serial_backend(channel);
    line.inst.on_block([this](const sim::SentBlock& b) { blocks.push_back(b); });
  }
  int main_with(const std::string& keys, control::AcquisitionHold& hold) {
    std::string error;
    host::KeyScript script(*host::parse_key_script(keys, &error));
    pc.machine().add_poll_hook(&script);
    pc.machine().add_poll_hook(&hold);
    try {
      return tdsview_main();
    } catch (const testing_pc::ProgramExit& e) {
      return e.code;
    }
  }
};

TEST(AcquisitionHold, AHeldReadIsOneAcquisitionAndNoAnswerReachesTheSystem) {
  HeldLine run;
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  ASSERT_EQ(run.main_with("0 5 ESC", hold), 0);
  ASSERT_EQ(run.blocks.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(run.blocks[i].acquisition, run.blocks[0].acquisition);
  EXPECT_GT(run.blocks[4].acquisition, run.blocks[0].acquisition);
  // The system's records are the blocks sent, byte for byte: none of the host's answers
  // came in between.
  for (int i = 0; i < kRecordPoints; ++i) ASSERT_EQ(Curve[0][i], run.blocks[4].samples[size_t(i)]) << i;
  for (int i = 0; i < kRecordPoints; ++i) ASSERT_EQ(Curve[3][i], run.blocks[3].samples[size_t(i)]) << i;
  // On the wire: the hold before each read's first command, the start again after its last.
  const std::string& sent = run.line.sent;
  EXPECT_EQ(sent.rfind("DAT:ENC RIB\rACQ?\rACQ:STATE STOP;NUMACQ?;*OPC?\rSEL?\r", 0), 0u) << sent;
  // The second read waits for an acquisition of its own (its count) before the stop.
  const size_t second = sent.find("ACQ:STATE RUN\rACQ?\rACQ:NUMACQ?\r");
  EXPECT_NE(second, std::string::npos) << sent;
  EXPECT_NE(sent.find("ACQ:STATE STOP;NUMACQ?;*OPC?\rSEL?\r", second), std::string::npos) << sent;
  EXPECT_EQ(sent.substr(sent.size() - 14), "ACQ:STATE RUN\r");
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
  EXPECT_EQ(hold.info().hold, control::HoldKind::Held);
  EXPECT_EQ(hold.info().mode, control::AcquireMode::Sample);
}

TEST(AcquisitionHold, ALineLostWhileHeldGetsTheStartAgainFirstThingWhenItComesBack) {
  HeldLine run;
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  size_t sent_at_loss = 0;
  run.line.inst.on_block([&](const sim::SentBlock&) {
    if (run.line.lost) return;
    run.line.lost = true;   // pulled out as the block starts; back 3 s later
    run.line.back_ns = run.pc.clock().now_ns() + 3'000'000'000ull;
    sent_at_loss = run.line.sent.size();
  });
  ASSERT_EQ(run.main_with("5 wait:6000 ESC", hold), 0);
  ASSERT_FALSE(run.line.lost);
  // After a loss a line end goes first: whatever the loss may have cut short is ended.
  EXPECT_EQ(run.line.sent.substr(sent_at_loss), "\rACQ:STATE RUN\r");
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
  EXPECT_FALSE(hold.holding());
}

// The line is lost (and back 2 s later) once what went out ends with `tail`, the first time
// only; *at is how much had gone out then.
void lose_once_sent(HeldLine& run, std::string tail, size_t* at) {
  run.line.after_send = [&run, tail, at] {
    const std::string& sent = run.line.sent;
    if (run.line.lost || run.line.back_ns != UINT64_MAX || sent.size() < tail.size() ||
        sent.compare(sent.size() - tail.size(), tail.size(), tail) != 0)
      return;
    run.line.lost = true;
    run.line.back_ns = run.pc.clock().now_ns() + 2'000'000'000ull;
    *at = sent.size();
  };
}

// A line lost in the middle of the program's command (CH2? of a key-0 read, "CH2" out and
// the rest lost): the instrument holds the cut command, and the start again after the line
// is back goes after a line end of its own, so that the two are not taken for one line.
TEST(AcquisitionHold, ACommandCutByALostLineIsEndedBeforeTheStartAgain) {
  HeldLine run;
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  size_t sent_at_loss = 0;
  lose_once_sent(run, "\rCH2", &sent_at_loss);
  ASSERT_EQ(run.main_with("0 wait:5000 ESC", hold), 0);
  ASSERT_NE(sent_at_loss, 0u);
  ASSERT_FALSE(run.line.lost);
  EXPECT_EQ(run.line.sent.substr(sent_at_loss), "\rACQ:STATE RUN\r");
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
  EXPECT_FALSE(hold.holding());
}

// The viewer's start again after a read never reaches the instrument (the line eats it,
// unnoticed): the viewer still knows that it stopped the instrument, and the next read
// finds it stopped at the count of the viewer's stop, so it runs it and waits for an
// acquisition of its own; at the end it runs.
TEST(AcquisitionHold, AStartAgainThatNeverTookIsMadeGoodAtTheNextRead) {
  HeldLine run;
  run.line.eat = "ACQ:STATE RUN\r";
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  ASSERT_EQ(run.main_with("5 5 ESC", hold), 0);
  ASSERT_TRUE(run.line.eat.empty()) << "the start again was not eaten";
  ASSERT_EQ(run.blocks.size(), 2u);
  EXPECT_GT(run.blocks[1].acquisition, run.blocks[0].acquisition);
  EXPECT_EQ(hold.info().hold, control::HoldKind::Held);
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
  EXPECT_FALSE(hold.holding());
}

// A single sequence whose line is lost while it waits for its trigger: the wait ends (it
// does not run to its 30 s), nothing is read, and once the line is back the sequence is
// stopped and "stop after" and the run state are put back as they were found.
TEST(AcquisitionHold, ALineLostDuringASingleSequenceEndsItsWaitAndTheStateGoesBackLater) {
  sim::Scenario s;
  s.acquire.normal_trigger = true;
  s.acquire.trigger_wait_ms = -1;
  s.channel[1].on = s.channel[2].on = s.channel[3].on = false;
  HeldLine run(s);
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Single, [] { return true; });
  size_t sent_at_loss = 0;
  lose_once_sent(run, "ACQ:STATE RUN;*OPC?\r", &sent_at_loss);
  ASSERT_EQ(run.main_with("5 wait:6000 ESC", hold), 0);
  ASSERT_NE(sent_at_loss, 0u);
  ASSERT_FALSE(run.line.lost);
  // Well before the single sequence's 30 s (virtual time: start-up, 2 s lost, 6 s wait).
  EXPECT_LT(run.pc.clock().now_ns(), 20'000'000'000ull);
  EXPECT_TRUE(run.blocks.empty());
  EXPECT_EQ(run.line.sent.substr(sent_at_loss),
            "\rACQ:STATE STOP\rACQ:STOPAFTER RUNSTOP\rACQ:STATE RUN\r");
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
  EXPECT_FALSE(run.line.inst.acquisition().stop_after_sequence());
  EXPECT_FALSE(hold.holding());
}

// A running scan (100 ms a division, AUTO trigger: a sweep of the record takes 1 s) counts
// nothing, so after the start again the count stays 0: the hold asks whether it scans and
// takes a whole sweep since the start again for the new acquisition, instead of waiting for a
// count up to its limit. The reads after the first show one blanked division, not the
// cleared rest of a first sweep.
TEST(AcquisitionHold, AScanIsReadAfterAWholeSweepSinceTheStartAgain) {
  sim::Scenario s;
  s.time_per_div = 0.1;
  s.channel[1].on = s.channel[2].on = s.channel[3].on = false;
  HeldLine run(s);
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  std::vector<std::string> not_new;
  hold.on_not_new([&](const std::string& t) { not_new.push_back(t); });
  ASSERT_EQ(run.main_with("5 5 5 ESC", hold), 0);
  ASSERT_EQ(run.blocks.size(), 3u);
  EXPECT_TRUE(not_new.empty()) << not_new.front();
  EXPECT_EQ(hold.fresh_waits(), 2u);
  EXPECT_GE(hold.last_fresh_wait_ns(), 900'000'000u);
  EXPECT_LT(hold.last_fresh_wait_ns(), 2'000'000'000u);
  EXPECT_EQ(hold.info().hold, control::HoldKind::Held);
  for (size_t i = 1; i < 3; ++i) {
    size_t invalid = 0;
    for (const auto& p : run.blocks[i].invalid) invalid += p.points;
    EXPECT_EQ(invalid, 250u) << "read " << i + 1;
  }
  EXPECT_NE(run.line.sent.find("HOR:MAI?;:TRIG:MAI:MOD?\r"), std::string::npos);
  // The files and the strip say that a division of it is invalid.
  EXPECT_TRUE(hold.info().scan);
  EXPECT_EQ(control::record_fields(hold.info()).hold,
            "held by the viewer, a scan: about one division invalid at its moving point");
}

// A loss is not an instrument that ignores the queries: once the line is back, the next
// read is held again, whether the line went during a read (of a running instrument, which
// the hold starts again itself, or of a stopped one) or while the hold asked.
TEST(AcquisitionHold, TheHoldComesBackWithALostLine) {
  struct Case {
    const char* name;
    bool at_query;   // lost as the second read's query goes out, else as the first block starts
    bool stopped;    // the instrument stands stopped
  };
  for (const Case c : {Case{"lost during a read", false, false},
                       Case{"lost during a read of a stopped instrument", false, true},
                       Case{"lost at the query", true, false}}) {
    sim::Scenario s;
    s.acquire.running = !c.stopped;
    HeldLine run(s);
    std::vector<std::string> notes;
    control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
    hold.on_note([&](const std::string& n) { notes.push_back(n); });
    const auto lose = [&run] {
      if (run.line.lost || run.line.back_ns != UINT64_MAX) return;
      run.line.lost = true;   // back 2 s later
      run.line.back_ns = run.pc.clock().now_ns() + 2'000'000'000ull;
    };
    if (c.at_query)
      run.line.after_send = [&] {
        const std::string& sent = run.line.sent;
        if (sent.size() > 5 && sent.compare(sent.size() - 5, 5, "ACQ?\r") == 0 &&
            sent.find("ACQ?") < sent.size() - 5)
          lose();
      };
    else
      run.line.inst.on_block([&](const sim::SentBlock&) { lose(); });
    run.main_with("5 5 wait:4000 5 5 ESC", hold);
    EXPECT_FALSE(run.line.lost) << c.name;
    EXPECT_TRUE(notes.empty()) << c.name << ": " << notes.front();
    EXPECT_EQ(hold.info().hold, c.stopped ? control::HoldKind::AlreadyStopped : control::HoldKind::Held)
        << c.name << "\n" << run.line.sent;
  }
}

// The instrument may have been reset or used by another program while the line was
// away: the setup goes out again once it is back, before the start again.
TEST(AcquisitionHold, ALineLostWhileHeldIsSetUpAgainBeforeTheStartAgain) {
  HeldLine run;
  control::InstrumentSetup setup(run.engine, [] { return true; });
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  run.pc.machine().add_poll_hook(&setup);
  size_t sent_at_loss = 0;
  run.line.inst.on_block([&](const sim::SentBlock&) {
    if (run.line.lost) return;
    run.line.lost = true;
    run.line.back_ns = run.pc.clock().now_ns() + 3'000'000'000ull;
    sent_at_loss = run.line.sent.size();
  });
  ASSERT_EQ(run.main_with("5 wait:6000 ESC", hold), 0);
  ASSERT_FALSE(run.line.lost);
  const std::string& sent = run.line.sent;
  EXPECT_EQ(sent.rfind("DAT:ENC RIB\rHEAD ON;VERB ON;:DAT INIT\rACQ?\r", 0), 0u) << sent;
  EXPECT_EQ(sent.substr(sent_at_loss), "\rHEAD ON;VERB ON;:DAT INIT\rACQ:STATE RUN\r");
  EXPECT_EQ(setup.sent(), 2u);
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
}

// A single sequence whose trigger never comes, stopped by the limit: the owed *OPC? answer
// that the stop brings, late, is taken before "stop after" and the run state go back, and
// never reaches the program; nothing is read (no acquisition came), and the strip says so.
TEST(AcquisitionHold, ASingleSequenceStoppedTakesItsOwedAnswerFirst) {
  sim::Scenario s;
  s.acquire.normal_trigger = true;
  s.acquire.trigger_wait_ms = -1;
  s.reply_delay_ms = 150;   // the owed answer comes well after the stop has gone out
  s.channel[1].on = s.channel[2].on = s.channel[3].on = false;
  HeldLine run(s);
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Single, [] { return true; });
  ASSERT_EQ(run.main_with("5 ESC", hold), 0);
  const std::string& sent = run.line.sent;
  const size_t stop = sent.find("ACQ:STATE STOP\r");
  ASSERT_NE(stop, std::string::npos) << sent;
  EXPECT_EQ(sent.substr(stop), "ACQ:STATE STOP\rACQ:STOPAFTER RUNSTOP\rACQ:STATE RUN\r") << sent;
  EXPECT_TRUE(run.blocks.empty());
  // The system had the wake-up answer ("DCL", NUL, CR) and nothing else.
  EXPECT_EQ(run.channel.system_received(), 5u);
  EXPECT_EQ(hold.strip_text(run.pc.clock().now_ns()), "no acquisition came in 30 s: nothing read");
  EXPECT_TRUE(run.line.inst.acquisition().running(run.pc.clock().now_ns()));
}

TEST(AcquisitionHold, AnInstrumentThatDoesNotAnswerIsAskedOnce) {
  sim::Scenario s;
  s.acquire.answers = false;
  HeldLine run(s);
  std::vector<std::string> notes;
  control::AcquisitionHold hold(run.engine, control::AcquisitionHold::Policy::Hold, [] { return true; });
  hold.on_note([&](const std::string& n) { notes.push_back(n); });
  ASSERT_EQ(run.main_with("5 5 ESC", hold), 0);
  EXPECT_EQ(run.blocks.size(), 2u);
  EXPECT_EQ(notes.size(), 1u);
  const std::string& sent = run.line.sent;
  // One query in the run, asked again once when it was late.
  const size_t first = sent.find("ACQ?\r");
  ASSERT_NE(first, std::string::npos) << sent;
  EXPECT_EQ(sent.find("ACQ", first + 5), sent.rfind("ACQ")) << sent;
  EXPECT_EQ(sent.substr(first, 10), "ACQ?\rACQ?\r") << sent;
  EXPECT_EQ(hold.info().hold, control::HoldKind::NotAnswered);
}

TEST(AcquireAnswer, TheFirstDisplayedChannel) {
  const struct {
    const char* answer;
    std::optional<int> first;
  } cases[] = {
      {":SELECT:CH1 0;CH2 1;CH3 1;CH4 0;MATH 0;REFA 0;REFB 0;REFC 0;REFD 0", 1},
      {":SEL:CH1 1;CH2 0;CH3 0;CH4 0", 0},
      {"0;0;0;1;0;0;0;0;0", 3},
      {"0;0;0;0;1;0;0;0;0", std::nullopt},   // MATH alone
      {":SELECT:CH2 1", std::nullopt},         // not in the order asked
      {"1", 0},
      {":ACQUIRE:NUMACQ 5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(control::first_displayed(c.answer), c.first) << c.answer;
}

TEST(AcquireAnswer, FieldsInAnyFormAndOrder) {
  struct Case {
    const char* text;
    bool ok;
    int running;      // -1 not given
    int sequence;
    control::AcquireMode mode;
    int numavg, numacq, pairs;
    bool done;
  } cases[] = {
      {":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16", true, 1, 0,
       control::AcquireMode::Sample, 16, -1, -1, false},
      {":ACQUIRE:STOPAFTER SEQUENCE;STATE 0;MODE PEAKDETECT;NUMAVG 4", true, 0, 1,
       control::AcquireMode::PeakDetect, 4, -1, -1, false},
      {":ACQUIRE:NUMACQ 57;1", true, -1, -1, control::AcquireMode::Unknown, -1, 57, -1, true},
      {":acquire:mode average;:ACQUIRE:NUMAVG 128", true, -1, -1, control::AcquireMode::Average, 128,
       -1, -1, false},
      {":WFMPRE:PT_FMT ENV", true, -1, -1, control::AcquireMode::Unknown, -1, -1, 1, false},
      {"PT_FMT Y", true, -1, -1, control::AcquireMode::Unknown, -1, -1, 0, false},
      {"1", true, -1, -1, control::AcquireMode::Unknown, -1, -1, -1, true},
      {":SELECT:CH1 1;CH2 1", false, -1, -1, control::AcquireMode::Unknown, -1, -1, -1, false},
      {":ACQUIRE:STATE MAYBE;NUMACQ 12x", false, -1, -1, control::AcquireMode::Unknown, -1, -1, -1, false},
      {"", false, -1, -1, control::AcquireMode::Unknown, -1, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    control::AcquireAnswer a;
    ASSERT_EQ(control::parse_acquire_answer(c.text, &a), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(a.running ? int(*a.running) : -1, c.running);
    EXPECT_EQ(a.stop_after_sequence ? int(*a.stop_after_sequence) : -1, c.sequence);
    EXPECT_EQ(a.mode, c.mode);
    EXPECT_EQ(a.numavg ? int(*a.numavg) : -1, c.numavg);
    EXPECT_EQ(a.numacq ? int(*a.numacq) : -1, c.numacq);
    EXPECT_EQ(a.pairs ? int(*a.pairs) : -1, c.pairs);
    EXPECT_EQ(a.done, c.done);
  }
}

// The time base and trigger mode that tell a scan, long or short, and what is no such field.
TEST(AcquireAnswer, TheTimeBaseAndTheTriggerMode) {
  const struct {
    const char* text;
    double per_div;   // 0: not given
    int auto_trigger; // -1: not given
  } cases[] = {
      {":HORIZONTAL:MAIN:SCALE 1.0E-1;POSITION 0.0E0;:TRIGGER:MAIN:MODE AUTO", 0.1, 1},
      {":HOR:MAI:SCA 5.0E-4;POS 0.0E0;:TRIG:MAI:MOD NORM", 5e-4, 0},
      {":TRIGGER:MAIN:MODE NORMAL", 0, 0},
      {":ACQUIRE:MODE SAMPLE", 0, -1},
      {":HORIZONTAL:MAIN:SCALE 1.0E-1x;:TRIGGER:MAIN:MODE MAYBE", 0, -1},
      {":HORIZONTAL:MAIN:SCALE -1", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    control::AcquireAnswer a;
    control::parse_acquire_answer(c.text, &a);
    EXPECT_EQ(a.seconds_per_div.value_or(0), c.per_div);
    EXPECT_EQ(a.auto_trigger ? int(*a.auto_trigger) : -1, c.auto_trigger);
  }
}

}  // namespace
