// The engine that lends the host channel to one client at a time: who may begin, who owns
// the line, and who gives the held key back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/commands.h"
#include "control/engine.h"
#include "control/traffic_decoder.h"
#include "line/host_channel.h"
#include "pc/keyboard.h"

namespace {

// A line that takes what is sent and answers nothing.
class SilentLine final : public pc::SerialBackend {
 public:
  void configure(const pc::LineSettings&) override {}
  void set_break(bool, uint64_t) override {}
  void set_modem(bool, bool) override {}
  void transmit(uint8_t byte, uint64_t) override { sent += char(byte); }
  bool receive(uint64_t, pc::RxChar*) override { return false; }
  std::string sent;
};

struct Line {
  SilentLine line;
  serial::HostChannel channel{line};
  control::Engine engine{channel};
  std::vector<std::string> owners;   // as told, "" for free
  Line() {
    engine.on_owner_change(
        [this](const control::Client* c) { owners.push_back(c ? c->name() : ""); });
  }
  // One transaction of `c` to its end, the line quiet again.
  void speak(control::Client& c, control::Command command, uint64_t* now) {
    c.begin(*now);
    c.send(command);
    for (int i = 0; i < 100 && !c.sent(); ++i) c.pump(*now += 1'000'000);
    c.end(*now, serial::HostChannel::kSettledNs);
    *now += serial::HostChannel::kSettledNs;
    ASSERT_TRUE(c.settled(*now));
  }
};

TEST(ControlEngine, OneOwnerAtATimeAndTheKeeperOfTheHigherPrecedenceFirst) {
  Line l;
  control::Client hold(l.engine, "hold", control::Precedence::Acquisition);
  control::Client zoom(l.engine, "zoom", control::Precedence::Refresh);
  control::Client watch(l.engine, "watch", control::Precedence::Watch);
  bool hold_keeps = false, zoom_keeps = false;
  hold.keep_while([&] { return hold_keeps; });
  zoom.keep_while([&] { return zoom_keeps; });
  EXPECT_EQ(l.engine.owner(), nullptr);
  EXPECT_TRUE(hold.may_begin() && zoom.may_begin() && watch.may_begin());

  // A transaction under way: no one else begins, the speaker owns the line.
  uint64_t now = 0;
  zoom.begin(now);
  EXPECT_EQ(l.engine.owner(), &zoom);
  EXPECT_FALSE(hold.may_begin());
  EXPECT_FALSE(watch.may_begin());
  zoom.end(now, serial::HostChannel::kSettledNs);
  now += serial::HostChannel::kSettledNs;
  ASSERT_TRUE(zoom.settled(now));
  EXPECT_EQ(l.engine.owner(), nullptr);

  // Kept between transactions: the lower precedence waits, the higher does not.
  zoom_keeps = true;
  zoom.update();
  EXPECT_EQ(l.engine.owner(), &zoom);
  EXPECT_FALSE(watch.may_begin());
  EXPECT_TRUE(hold.may_begin());
  EXPECT_TRUE(zoom.may_begin());
  hold_keeps = true;
  hold.update();
  EXPECT_EQ(l.engine.owner(), &hold);
  EXPECT_FALSE(zoom.may_begin());
  l.speak(hold, control::Command::Stop, &now);
  hold_keeps = zoom_keeps = false;
  watch.update();
  EXPECT_TRUE(watch.may_begin());
  EXPECT_EQ(l.engine.owner(), nullptr);

  // Each change told once, in order.
  EXPECT_EQ(l.owners, (std::vector<std::string>{"zoom", "", "zoom", "hold", ""}));
  EXPECT_EQ(l.line.sent, "ACQ:STATE STOP\r");
}

TEST(ControlEngine, OnlyTheClientThatHeldTheKeyGivesItBack) {
  Line l;
  control::Client a(l.engine, "a", control::Precedence::Acquisition);
  control::Client b(l.engine, "b", control::Precedence::Refresh);
  pc::Keyboard keys;
  b.hold_key(keys);   // nothing to hold
  EXPECT_FALSE(b.holds_key());
  keys.press('5');
  a.hold_key(keys);
  EXPECT_TRUE(keys.held());
  b.give_key(keys);   // not its own: the key stays held
  EXPECT_TRUE(keys.held());
  a.give_key(keys);
  EXPECT_FALSE(keys.held());
  EXPECT_FALSE(a.holds_key());
}

TEST(ControlEngine, TheAnswersDeadlineRunsFromWhenTheAskHasGoneOut) {
  Line l;
  l.channel.configure(pc::LineSettings{});
  control::Client c(l.engine, "c", control::Precedence::Watch);
  uint64_t now = 1'000;
  c.begin(now);
  c.ask(control::Command::AskCountShort);
  c.answer_due(now, 500);
  EXPECT_EQ(c.due_ns(), 0u);   // still going out
  EXPECT_FALSE(c.answer_overdue(now + 1'000'000'000));
  for (int i = 0; i < 1000 && !c.sent(); ++i) c.pump(now += 1'000'000);
  ASSERT_TRUE(c.sent());
  c.answer_due(now, 500);
  EXPECT_EQ(c.due_ns(), now + 500);
  c.answer_due(now + 100, 500);   // started once
  EXPECT_EQ(c.due_ns(), now + 500);
  EXPECT_FALSE(c.answer_overdue(now + 499));
  EXPECT_TRUE(c.answer_overdue(now + 500));
  c.send(control::Command::Run);   // a set command keeps the deadline
  EXPECT_EQ(c.due_ns(), now + 500);
  c.ask(control::Command::AskCount);
  EXPECT_EQ(c.due_ns(), 0u);
  EXPECT_EQ(l.line.sent.substr(0, 11), "ACQ:NUMAC?\r");
}

// The program's traffic as the decoder reads it: the source and curve query bring a block,
// the settings queries are told apart, the rest is no block.
TEST(ControlCommands, TheProgramsCommandsAsTheTrafficShowsThem) {
  EXPECT_EQ(control::source_channel("DAT:SOU CH3"), 3u);
  EXPECT_EQ(control::source_channel("DAT:SOU CH5"), 0u);
  EXPECT_EQ(control::source_channel("DAT:SOU CH12"), 0u);
  EXPECT_TRUE(control::is_curve_query("CURV?"));
  EXPECT_FALSE(control::is_curve_query("CURV?;"));
  unsigned ch = 9;
  EXPECT_EQ(control::settings_query("CH2?", &ch), control::SettingsQuery::Channel);
  EXPECT_EQ(ch, 1u);
  EXPECT_EQ(control::settings_query("CH0?", &ch), control::SettingsQuery::None);
  EXPECT_EQ(control::settings_query("HOR:MAI?", &ch), control::SettingsQuery::TimeBase);
  EXPECT_EQ(control::settings_query("TRIG:MAI:EDGE:SOU?", &ch),
            control::SettingsQuery::TriggerSource);
  EXPECT_EQ(control::settings_query("TRIG:MAI:LEV?", &ch), control::SettingsQuery::TriggerLevel);
  EXPECT_EQ(control::read_part(1, 1000, 250), "DAT:SOU CH2;STAR 1001;STOP 1250;:CURV?");
  EXPECT_EQ(std::string(control::command_text(control::Command::WholeRange)),
            "DAT:STAR 1;STOP 2500");
}

}  // namespace
