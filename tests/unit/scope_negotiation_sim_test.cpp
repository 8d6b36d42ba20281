// The negotiation of the serial settings against the simulated instrument, bit by bit on
// the virtual clock: found at once, found at 4800 baud with only LF CR taken, nothing there;
// and after a negotiation the normal start-up and a channel read.
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>

#include "core/core.h"
#include "host/key_script.h"
#include "line/forwarding_backend.h"
#include "host/sim_backend.h"
#include "scope/scope.h"
#include "sim/instrument.h"
#include "support/link_fixture.h"

namespace {

using testing_link::count_text;
using testing_link::ends_with;

// The simulated instrument behind the UART, with a record of what the PC sent.
class SimLine final : public serial::ForwardingBackend {
 public:
  explicit SimLine(const sim::Scenario& s)
      : ForwardingBackend(backend_), inst_(s), backend_(inst_) {}
  void transmit(uint8_t b, uint64_t t) override {
    sent_ += static_cast<char>(b);
    ForwardingBackend::transmit(b, t);
  }

  sim::Instrument& instrument() { return inst_; }
  const std::string& sent() const { return sent_; }
  size_t probes() const {
    return count_text(sent_.substr(0, sent_.find("RS232:TRAN")), "RS232:BAUD?");
  }

 private:
  sim::Instrument inst_;
  host::SimBackend backend_;
  std::string sent_;
};

// Presses a key whenever the program does nothing but wait for one.
struct KeyWhenAsked final : pc::PollHook {
  explicit KeyWhenAsked(testing_pc::VirtualPc& p) { p.machine().add_poll_hook(this); }
  void poll(pc::Machine& m, bool waiting_for_key) override {
    if (waiting_for_key && !m.keyboard().waiting()) m.keyboard().press('k');
  }
};

// Only LF CR taken on commands, as the search's own example has it.
sim::Scenario at_4800_lf_cr() {
  sim::Scenario s;
  s.baud = 4800;
  s.accepted_line_ends = sim::line_end_bit(sim::Terminator::LFCR);
  return s;
}

// The instrument that --setup-link is tried against: 4800 baud, LF CR at the end of its
// replies, 10 ms before each answer, every line end taken.
sim::Scenario at_4800_replies_lf_cr() {
  sim::Scenario s;
  s.baud = 4800;
  s.terminator = sim::Terminator::LFCR;
  s.reply_delay_ms = 10;
  return s;
}

// One search against a fresh PC and instrument, started `phase_ns` into a tick.
struct Outcome {
  uint16_t result;
  size_t probes;
  sim::LinkSettings link;
  std::string sent;
  std::string msg0;
};
Outcome negotiate(const sim::Scenario& s, uint64_t phase_ns = 0) {
  testing_pc::VirtualPc pc;
  pc.clock().advance(phase_ns);
  SimLine line(s);
  pc.use_serial_backend(line);
  clr_msg_all();
  ComBaseAdr = 0x3F8;
  com_set(ComBaseAdr, 6, 3, 0, 0);
  KeyWhenAsked key(pc);
  const uint16_t result = init_TDS2024();
  return Outcome{result, line.probes(), line.instrument().link(), line.sent(), Msg0s};
}

class NegotiationWithSim : public testing::Test {
 protected:
  void start(const sim::Scenario& s) {
    line_.emplace(s);
    pc_.use_serial_backend(*line_);
    clr_msg_all();
    ComBaseAdr = 0x3F8;
    com_set(ComBaseAdr, 6, 3, 0, 0);
  }
  testing_pc::VirtualPc pc_;
  std::optional<SimLine> line_;
};

TEST_F(NegotiationWithSim, FindsTheInstrumentAt19200WithTheFirstProbe) {
  start(sim::Scenario{});
  KeyWhenAsked key(pc_);   // a failure waits for a key
  EXPECT_EQ(init_TDS2024(), 0);
  EXPECT_EQ(line_->probes(), 1u);
  EXPECT_NE(line_->sent().find("RS232:TRAN:TERM CR\r"), std::string::npos);
  EXPECT_TRUE(ends_with(Msg0s, "seting... Speed:19200, ")) << Msg0s;
}

// An instrument that takes nothing but LF CR is found with the 36th probe and told its
// terminator with LF CR; the CR-ended commands after it do not reach it.
TEST_F(NegotiationWithSim, FindsALfCrInstrumentAt4800After36Probes) {
  start(at_4800_lf_cr());
  KeyWhenAsked key(pc_);
  EXPECT_EQ(init_TDS2024(), 1);
  EXPECT_EQ(line_->probes(), 36u);
  EXPECT_NE(line_->sent().find("RS232:TRAN:TERM CR\n\r"), std::string::npos);
  EXPECT_EQ(line_->instrument().link().terminator, sim::Terminator::CR);
  EXPECT_EQ(line_->instrument().link().baud, 4800u);
  EXPECT_TRUE(ends_with(Msg0s, " # Communication Error TDS2024 ! (Hit any key) #")) << Msg0s;
}

// Whatever line end its replies carry, an instrument that takes every line end is found by
// the first probe at its speed and switched: 19200 baud, no parity, CR.
TEST_F(NegotiationWithSim, FindsAnInstrumentWhoseRepliesEndInLfOrTwoCharacters) {
  for (sim::Terminator t : {sim::Terminator::LF, sim::Terminator::CRLF, sim::Terminator::LFCR}) {
    SCOPED_TRACE(static_cast<int>(t));
    sim::Scenario s;
    s.baud = 9600;
    s.terminator = t;
    const Outcome o = negotiate(s);
    EXPECT_EQ(o.result, 0) << o.msg0;
    // The probes at 19200 baud leave garbage in its input: the first probe at 9600 may
    // reach it behind that and go unanswered.
    EXPECT_GT(o.probes, 16u);
    EXPECT_EQ(o.link.baud, 19200u);
    EXPECT_EQ(o.link.parity, pc::Parity::None);
    EXPECT_EQ(o.link.terminator, sim::Terminator::CR);
  }
}

TEST_F(NegotiationWithSim, NothingAnsweringGivesOneAfter112WholeProbesAndAKey) {
  sim::Scenario s;
  s.fault.silence = true;
  start(s);
  KeyWhenAsked key(pc_);
  EXPECT_EQ(init_TDS2024(), 1);
  EXPECT_EQ(count_text(line_->sent(), "RS232:BAUD?"), 112u);
  EXPECT_EQ(std::string(Msg1s).find("Can't send Com"), std::string::npos);
  EXPECT_TRUE(ends_with(Msg0s, " # Can't found TDS2024 ! (Hit any key) #"));
}

// At 600 and 300 baud every character of a probe goes out, and the instrument is found.
TEST_F(NegotiationWithSim, FindsAnInstrumentAt600And300Baud) {
  for (uint32_t baud : {600u, 300u}) {
    SCOPED_TRACE(baud);
    sim::Scenario s;
    s.baud = baud;
    const Outcome o = negotiate(s);
    EXPECT_EQ(o.result, 0) << o.msg0;
    EXPECT_GT(o.probes, baud == 600 ? 80u : 96u);
    EXPECT_EQ(o.link.baud, 19200u);
  }
}

// Over every phase of the tick at which the search starts, answers late by 1, 10 and 45
// ms, at 19200, 4800 and 1200 baud, and with each line end alone taken: the instrument is
// found at its speed by a probe whose line end it takes, never earlier by a late answer's
// tail, and it takes the terminator command, which goes out with that line end. (The first
// probes at its speed may go unanswered: those sent at other speeds leave garbage in its
// input.)
TEST(NegotiationTiming, FindsTheInstrumentAtEveryTickPhaseWithLateAnswers) {
  struct LineEnd {
    sim::Terminator taken;
    size_t variant;
  };
  const LineEnd ends[] = {{sim::Terminator::CR, 0}, {sim::Terminator::LF, 1},
                          {sim::Terminator::CRLF, 2}, {sim::Terminator::LFCR, 3}};
  const struct {
    uint32_t baud;
    size_t speed;
  } speeds[] = {{19200, 7}, {4800, 5}, {1200, 3}};
  const uint64_t tick_ns = 54925439;
  size_t n = 0;
  for (const auto& sp : speeds)
    for (double delay_ms : {1.0, 10.0, 45.0})
      for (uint64_t phase_ms = 0; phase_ms < 55; ++phase_ms, ++n) {
        const LineEnd& e = ends[n % 4];
        SCOPED_TRACE(testing::Message() << sp.baud << " baud, " << delay_ms << " ms late, phase "
                                        << phase_ms << " ms, line end " << e.variant);
        sim::Scenario s;
        s.baud = sp.baud;
        s.reply_delay_ms = delay_ms;
        s.accepted_line_ends = sim::line_end_bit(e.taken);
        s.terminator = sim::Terminator::CRLF;
        const Outcome o = negotiate(s, phase_ms * 1000000 % tick_ns);
        EXPECT_GT(o.probes, (7 - sp.speed) * 16) << o.msg0;
        EXPECT_LE(o.probes, (7 - sp.speed) * 16 + 4) << o.msg0;
        // (substr of npos gives the empty text: a search that never got that far.)
        const size_t term = std::min(o.sent.find("RS232:TRAN"), o.sent.size());
        EXPECT_EQ(o.link.terminator, sim::Terminator::CR)
            << "the terminator command went out with a line end it does not take: "
            << o.sent.substr(term, 21);
        // Only an instrument that takes CR hears the commands after it.
        if (e.variant == 0) {
          EXPECT_EQ(o.result, 0) << o.msg0;
        }
      }
}

TEST(StartUpWithLinkSetup, AfterANegotiationFrom4800TheStartUpFindsTheInstrumentAndReadsCh1) {
  testing_pc::VirtualPc pc;
  SimLine line(at_4800_replies_lf_cr());
  pc.use_serial_backend(line);
  std::vector<sim::SentBlock> sent;
  line.instrument().on_block([&sent](const sim::SentBlock& b) { sent.push_back(b); });
  std::string error;
  host::KeyScript script(*host::parse_key_script("5 ESC", &error));
  pc.machine().add_poll_hook(&script);
  SetupLinkAtStart = true;
  testing_link::Deadline deadline(pc, 60'000'000'000ull);   // virtual time
  int code = -1;
  try {
    code = tdsview_main();
  } catch (const testing_pc::ProgramExit& e) {
    code = e.code;
  } catch (const testing_link::DeadlinePassed&) {
    ADD_FAILURE() << "the start-up never got to the command loop";
  }
  SetupLinkAtStart = false;
  EXPECT_EQ(code, 0);
  ASSERT_EQ(sent.size(), 1u);
  sim::Record want = line.instrument().signals().record(0, sent[0].acquisition);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(Curve[0][i], want[i]) << i;
}

}  // namespace

namespace {

// After RS232:BAUD 19200 the module switches its speed and drops what comes meanwhile;
// hard flagging was on. 20 ms: the flow control commands sent at once would be dropped;
// 400 ms: longer than the first pause, so the check fails once and the commands go again.
// Either way the flow control goes off, checked, and the final test passes.
TEST(NegotiationSwitch, TheFlowControlGoesOffOnceTheModuleHasSwitchedAndIsChecked) {
  for (const double switch_ms : {20.0, 400.0}) {
    SCOPED_TRACE(switch_ms);
    sim::Scenario s = at_4800_replies_lf_cr();
    s.line_switch_ms = switch_ms;
    s.hard_flagging = true;
    const Outcome o = negotiate(s);
    EXPECT_EQ(o.result, 0) << o.msg0;
    EXPECT_EQ(o.link.baud, 19200u);
    EXPECT_FALSE(o.link.hard_flagging);
    EXPECT_FALSE(o.link.soft_flagging);
    const size_t baud = o.sent.find("RS232:BAUD 19200\r");
    ASSERT_NE(baud, std::string::npos);
    EXPECT_NE(o.sent.find("RS232:HARDF OFF\rRS232:SOFTF OFF\rRS232:HARDF?\r", baud), std::string::npos)
        << o.sent.substr(baud);
  }
}

}  // namespace
