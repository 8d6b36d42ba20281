// The program's run on the virtual PC: start-up against an instrument that answers the
// break, the detection with its Retry/Abort prompt, and the ways out of the command loop.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/core.h"
#include "state/viewer_state.h"
#include "host/key_script.h"
#include "line/forwarding_backend.h"
#include "support/scripted_serial.h"
#include "support/virtual_pc.h"

namespace {

// The scripted line, with an instrument that answers "DCL", a NUL and CR 1 ms after a break.
class WakingLine final : public serial::ForwardingBackend {
 public:
  explicit WakingLine(testing_pc::ScriptedSerial& s) : ForwardingBackend(s), s_(s) {}
  void set_break(bool on, uint64_t t) override {
    s_.set_break(on, t);
    if (!on && answers_) {
      uint64_t end = s_.add_at(std::string("DCL\0\r", 5), t + 1000000, char_ns());
      if (!stale_.empty()) s_.add_at(stale_, end + 2000000, char_ns());
    }
  }
  bool answers_ = true;
  std::string stale_;   // a line the instrument sends soon after its wake-up answer

 private:
  static uint64_t char_ns() { return testing_pc::ScriptedSerial::char_ns(19200); }
  testing_pc::ScriptedSerial& s_;
};

// Switches the instrument on once the program has taken more than `keys_before` keys.
struct SwitchOnAfterKeys final : pc::PollHook {
  SwitchOnAfterKeys(WakingLine& l, uint64_t keys) : line(l), keys_before(keys) {}
  void poll(pc::Machine& m, bool) override {
    if (m.keys_taken() > keys_before) line.answers_ = true;
  }
  WakingLine& line;
  uint64_t keys_before;
};

class Run : public testing::Test {
 protected:
  Run() : line_(pc_.serial()) { pc_.use_serial_backend(line_); }

  // Runs the whole program with the key script; the exit code, or what tdsview_main returned.
  int run(const std::string& keys) {
    std::string error;
    std::optional<std::vector<host::KeyToken>> tokens = host::parse_key_script(keys, &error);
    EXPECT_TRUE(tokens) << error;
    script_.emplace(*tokens);
    pc_.machine().add_poll_hook(&*script_);
    try {
      return tdsview_main();
    } catch (const testing_pc::ProgramExit& e) {
      return e.code;
    }
  }

  // What went out on the line after the last break.
  std::string sent_after_break() {
    uint64_t t = pc_.serial().breaks().empty() ? 0 : pc_.serial().breaks().back().t_ns;
    std::string s;
    for (const auto& b : pc_.serial().sent())
      if (b.t_ns > t) s += static_cast<char>(b.byte);
    return s;
  }

  testing_pc::VirtualPc pc_;
  WakingLine line_;
  std::optional<host::KeyScript> script_;
};

TEST_F(Run, FindsTheInstrumentSelectsTheEncodingAndEscEndsWithZero) {
  EXPECT_EQ(run("c ESC"), 0);
  // One break of 3 to 4 ticks, then the encoding command, its characters 2 ms apart.
  ASSERT_EQ(pc_.serial().breaks().size(), 2u);
  uint64_t tick = pc::TickSource::ticks_to_ns(1);
  uint64_t len = pc_.serial().breaks()[1].t_ns - pc_.serial().breaks()[0].t_ns;
  EXPECT_GT(len, 3 * tick - tick / 100);
  EXPECT_LE(len, 4 * tick + tick / 100);
  EXPECT_EQ(sent_after_break(), "DAT:ENC RIB\r");
  const auto& sent = pc_.serial().sent();
  for (size_t i = sent.size() - 11; i < sent.size(); ++i)
    EXPECT_GE(sent[i].t_ns - sent[i - 1].t_ns, 2000000u) << i;
  EXPECT_EQ(pc_.serial().line().baud, 19200u);
  // The first screen came up in scheme 1; C changed it; ESC put the standard palette back.
  EXPECT_EQ(ColorMode, 2);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(pc_.fb().palette_entry(i), i == 4 ? 0 : pc::Framebuffer::kDefaultPalette[i]) << i;
}

// A line that comes after the wake-up answer is read away with the receiver's flush, so
// the first query gets its own reply: key 5 finds CH1 shown and reads it.
TEST_F(Run, AStaleLineAfterTheWakeUpAnswerIsNotTakenForAReply) {
  line_.stale_ = "CH1 0;CH2 0\r";
  pc_.serial().set_responder([](testing_pc::ScriptedSerial& s, const std::string& line) {
    if (line == "SEL?\r") s.reply(":SELECT:CH1 1;CH2 1;CH3 1;CH4 1\r");
    else if (line == "CURV?\r") s.reply(":CURVE #42500" + std::string(2500, '\0') + "\r");
    else if (line == "CH1?\r") s.reply(":CH1:PROBE 1.0E1;SCALE 1.0E0;POSITION 0.0E0\r");
  });
  EXPECT_EQ(run("5 ESC"), 0);
  EXPECT_EQ(TdsDispCH[0], 1);
  EXPECT_EQ(sent_after_break(), "DAT:ENC RIB\rSEL?\rDAT:SOU CH1\rCURV?\rCH1?\r");
}

TEST_F(Run, KeysTypedBeforeTheLoopAreDiscarded) {
  pc_.keys().press('m');
  pc_.keys().press(0x1B);
  EXPECT_EQ(run("d ESC"), 0);
  EXPECT_EQ(MagType, 0);    // the early m never arrived
  EXPECT_EQ(DispType, 1);   // the d of the script did
}

TEST_F(Run, NoAnswerShowsThePromptAndAEndsWithTwo) {
  line_.answers_ = false;
  EXPECT_EQ(run("a"), 2);
  EXPECT_NE(std::strstr(Msg2s, " # can't found TDS_2024 !!!  ( 'R'etry / 'A'bort ) "), nullptr)
      << Msg2s;
  EXPECT_EQ(Msg1s[79], 'X');   // the last text received: nothing but the preset
  EXPECT_NE(std::strstr(Msg0s, " Time out ! Time out ! Time out ! Time out ! Time out !"),
            nullptr)
      << Msg0s;
}

TEST_F(Run, AnyOtherKeyAtThePromptSendsANewBreakAndTriesAgain) {
  line_.answers_ = false;
  EXPECT_EQ(run("r ENTER ESC A"), 2);
  EXPECT_EQ(pc_.serial().breaks().size(), 8u);   // four breaks, each with its two edges
}

TEST_F(Run, AnInstrumentThatAnswersOnlyAfterARetryIsFound) {
  line_.answers_ = false;
  std::string error;
  auto tokens = host::parse_key_script("r ESC", &error);
  script_.emplace(*tokens);
  pc_.machine().add_poll_hook(&*script_);
  // The first key at the prompt switches the instrument on.
  SwitchOnAfterKeys on(line_, 0);
  pc_.machine().add_poll_hook(&on);
  int code;
  try {
    code = tdsview_main();
  } catch (const testing_pc::ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sent_after_break(), "DAT:ENC RIB\r");
}

// An extended key at the prompt is taken whole: its scan code (0x4B, a 'K') does not stop
// the first try of the retry as a key pressed during it.
TEST_F(Run, AnExtendedKeyAtThePromptRetriesWithoutStoppingTheNewTry) {
  line_.answers_ = false;
  SwitchOnAfterKeys on(line_, 0);
  pc_.machine().add_poll_hook(&on);
  EXPECT_EQ(run("LEFT ESC"), 0);
  EXPECT_EQ(std::strstr(Msg0s, "Stop by Key"), nullptr) << Msg0s;
  EXPECT_EQ(sent_after_break(), "DAT:ENC RIB\r");
}

// A link search that finds nothing leaves the port at 300 baud with even parity; the
// start-up then programs it back to 19200 baud, 8 bits, no parity, 1 stop bit before the
// break, so that a Retry finds an instrument at those settings.
TEST_F(Run, AFailedLinkSearchLeavesThePortAt19200WithoutParityForTheBreak) {
  line_.answers_ = false;
  SwitchOnAfterKeys on(line_, 1);   // the key that ends the search; the next is the Retry
  pc_.machine().add_poll_hook(&on);
  SetupLinkAtStart = true;
  const int code = run("k r ESC");
  SetupLinkAtStart = false;
  EXPECT_EQ(code, 0);
  ASSERT_GE(pc_.serial().breaks().size(), 2u);
  EXPECT_EQ(pc_.serial().line(), (pc::LineSettings{19200, 8, 1, pc::Parity::None}));
  EXPECT_EQ(pc_.uart().line_settings(), (pc::LineSettings{19200, 8, 1, pc::Parity::None}));
  EXPECT_EQ(sent_after_break(), "DAT:ENC RIB\r");
}

}  // namespace
