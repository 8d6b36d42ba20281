// The negotiation of the serial settings against the simulated instrument, bit by bit on
// the virtual clock: found at once, found at 4800 baud with only LF CR taken, nothing there;
// and after a negotiation the normal start-up and a channel read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/core.h"
#include "host/key_script.h"
#include "host/sim_backend.h"
#include "scope/scope.h"
#include "sim/instrument.h"
#include "support/link_fixture.h"

namespace {

using testing_link::count_text;
using testing_link::ends_with;

// The simulated instrument behind the UART, with a record of what the PC sent.
class SimLine final : public pc::SerialBackend {
 public:
  explicit SimLine(const sim::Scenario& s) : inst_(s), backend_(inst_) {}
  void configure(const pc::LineSettings& l) override { backend_.configure(l); }
  void set_break(bool on, uint64_t t) override { backend_.set_break(on, t); }
  void set_modem(bool dtr, bool rts) override { backend_.set_modem(dtr, rts); }
  void transmit(uint8_t b, uint64_t t) override {
    sent_ += static_cast<char>(b);
    backend_.transmit(b, t);
  }
  bool receive(uint64_t t, pc::RxChar* c) override { return backend_.receive(t, c); }

  sim::Instrument& instrument() { return inst_; }
  const std::string& sent() const { return sent_; }
  size_t probes() const {
    return count_text(sent_.substr(0, sent_.find("RS232:TRAN")), "RS232:BAUD?");
  }

 private:
  sim::Instrument inst_;
  pc::SimBackend backend_;
  std::string sent_;
};

// Presses a key whenever the program does nothing but wait for one.
struct KeyWhenAsked final : pc::PollHook {
  explicit KeyWhenAsked(testing_pc::VirtualPc& p) { p.machine().add_poll_hook(this); }
  void poll(pc::Machine& m, bool waiting_for_key) override {
    if (waiting_for_key && !m.keyboard().waiting()) m.keyboard().press('k');
  }
};

sim::Scenario at_4800_lf_cr() {
  sim::Scenario s;
  s.baud = 4800;
  s.accepted_line_ends = sim::line_end_bit(sim::Terminator::LFCR);
  return s;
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

TEST_F(NegotiationWithSim, FindsALfCrInstrumentAt4800After36ProbesAndSwitchesIt) {
  start(at_4800_lf_cr());
  KeyWhenAsked key(pc_);
  EXPECT_EQ(init_TDS2024(), 0);
  EXPECT_EQ(line_->probes(), 36u);
  EXPECT_NE(line_->sent().find("RS232:TRAN:TERM CR\n\r"), std::string::npos);
  const sim::LinkSettings& link = line_->instrument().link();
  EXPECT_EQ(link.baud, 19200u);
  EXPECT_EQ(link.parity, pc::Parity::None);
  EXPECT_EQ(link.terminator, sim::Terminator::CR);
}

TEST_F(NegotiationWithSim, NothingAnsweringGivesOneAfter112ProbesAndAKey) {
  sim::Scenario s;
  s.fault.silence = true;
  start(s);
  KeyWhenAsked key(pc_);
  EXPECT_EQ(init_TDS2024(), 1);
  // At 600 and 300 baud only the first character of a probe goes out.
  EXPECT_EQ(count_text(line_->sent(), "R"), 112u);
  EXPECT_TRUE(ends_with(Msg0s, " # Can't found TDS2024 ! (Hit any key) #"));
}

TEST(StartUpWithLinkSetup, AfterANegotiationFrom4800TheStartUpFindsTheInstrumentAndReadsCh1) {
  testing_pc::VirtualPc pc;
  SimLine line(at_4800_lf_cr());
  pc.use_serial_backend(line);
  std::string error;
  pc::KeyScript script(*pc::parse_key_script("5 ESC", &error));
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
  ASSERT_EQ(line.instrument().acquisitions(), 1u);
  sim::Record want = line.instrument().signals().record(0, 0);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(Curve[0][i], want[i]) << i;
}

}  // namespace
