// The reading keys of the command loop against a fixture instrument: the queries each key
// sends and their order, and the path of a channel key for a channel the instrument does
// not show (its message for two seconds, then blank lines, nothing redrawn or read).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/core.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "support/link_fixture.h"
#include "support/screen_text.h"

namespace {

using testing_link::ends_with;
using testing_link::ticks_ns;
using testing_link::When;
using Lines = std::vector<std::string>;

// Answers every query of the readers with the instrument's long forms; `shown` is what it
// reports for SEL?.
class ReadingKeys : public testing_link::LinkTest {
 protected:
  ReadingKeys() {
    init_scale();
    serial().set_responder([this](testing_pc::ScriptedSerial& s, const std::string& line) {
      if (line == "SEL?\r") {
        s.reply(":SELECT:CH1 " + std::to_string(shown[0]) + ";CH2 " + std::to_string(shown[1]) +
                ";CH3 " + std::to_string(shown[2]) + ";CH4 " + std::to_string(shown[3]) + "\r");
      } else if (line == "CURV?\r") {
        s.reply(":CURVE #42500" + std::string(2500, '\x05') + "\r");
      } else if (line == "HOR:MAI?\r") {
        s.reply(":HORIZONTAL:MAIN:SCALE 5.0E-4;POSITION 0.0E0\r");
      } else if (line == "TRIG:MAI:EDGE:SOU?\r") {
        s.reply(":TRIGGER:MAIN:EDGE:SOURCE CH1\r");
      } else if (line == "TRIG:MAI:LEV?\r") {
        s.reply(":TRIGGER:MAIN:LEVEL 2.0E-1\r");
      } else if (line.size() == 5 && line.compare(0, 2, "CH") == 0) {
        s.reply(":" + line.substr(0, 3) +
                ":PROBE 1.0E1;SCALE 1.0E0;POSITION 0.0E0;COUPLING DC;BANDWIDTH OFF;INVERT OFF\r");
      }
    });
  }
  std::array<int, 4> shown = {1, 1, 1, 1};
};

Lines channel_read(int ch) {
  const std::string n = std::to_string(ch);
  return {"CH" + n + "?\r", "DAT:SOU CH" + n + "\r", "CURV?\r"};
}

Lines refresh(std::initializer_list<int> channels) {
  Lines l = {"SEL?\r", "HOR:MAI?\r", "TRIG:MAI:EDGE:SOU?\r", "TRIG:MAI:LEV?\r"};
  for (int ch : channels)
    for (const std::string& s : channel_read(ch)) l.push_back(s);
  return l;
}

TEST_F(ReadingKeys, EachKeySendsItsQueriesInOrder) {
  struct Case {
    uint16_t key;
    std::array<uint16_t, 4> disp_wave;   // before the key
    std::array<int, 4> shown;            // what the instrument shows
    Lines sent;
  } cases[] = {
      // One channel: the record first, then the channel's settings.
      {'5', {0, 0, 0, 0}, {1, 1, 1, 1}, {"SEL?\r", "DAT:SOU CH1\r", "CURV?\r", "CH1?\r"}},
      {'6', {0, 0, 0, 0}, {1, 1, 1, 1}, {"SEL?\r", "DAT:SOU CH2\r", "CURV?\r", "CH2?\r"}},
      {'7', {1, 0, 0, 0}, {1, 1, 1, 1}, {"SEL?\r", "DAT:SOU CH3\r", "CURV?\r", "CH3?\r"}},
      {'8', {0, 0, 0, 0}, {1, 1, 1, 1}, {"SEL?\r", "DAT:SOU CH4\r", "CURV?\r", "CH4?\r"}},
      // W reads the viewer's channels that the instrument still shows, not its selection.
      {'W', {1, 0, 0, 0}, {1, 1, 1, 1}, refresh({1})},
      {'w', {1, 0, 1, 0}, {1, 1, 0, 1}, refresh({1})},
      // 0 takes the instrument's selection.
      {'0', {1, 0, 0, 0}, {1, 0, 1, 0}, refresh({1, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << char(c.key));
    for (int ch = 0; ch < 4; ++ch) DispWave[ch] = c.disp_wave[ch];
    shown = c.shown;
    serial().clear_records();
    EXPECT_TRUE(run_command(c.key));
    EXPECT_EQ(serial().lines(), c.sent);
  }
}

TEST_F(ReadingKeys, AChannelTheInstrumentDoesNotShowIsReportedForTwoSeconds) {
  shown = {1, 1, 0, 1};
  DispWave[2] = 0;
  // The screen while the message stands: the time it came and line 0 and 1 as shown.
  uint64_t shown_at = 0;
  std::string line0, line1;
  When seen(
      pc, [] { return std::string(Msg0s).find("CH3 is OFF") != std::string::npos; },
      [&] {
        shown_at = now();
        testing_screen::Image img = testing_screen::from_framebuffer(pc.fb());
        line0 = testing_screen::read_text(img, 0, 432, 80);
        line1 = testing_screen::read_text(img, 0, 448, 80);
      });
  EXPECT_TRUE(run_command('7'));
  const uint64_t cleared_at = now();

  ASSERT_TRUE(seen.done());
  EXPECT_TRUE(ends_with(line0.c_str(), " !!! CH3 is OFF !!! ( TDS 2024 )")) << line0;
  EXPECT_TRUE(ends_with(line1.c_str(), "SEL?\r")) << line1;   // the echo, its CR a note
  // wait55ms(36): 36 to 37 ticks of the message, then the lines are cleared.
  EXPECT_GE(cleared_at - shown_at, ticks_ns(36) - testing_link::kMs);
  EXPECT_LE(cleared_at - shown_at, ticks_ns(37) + testing_link::kMs);
  for (const char* msg : {Msg0s, Msg1s, Msg2s})
    EXPECT_EQ(std::string(msg), std::string(80, ' '));
  for (int y = 432; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(pc.fb().index_at(x, y), BackColor) << x << "," << y;
  // The channel stays marked as shown in the viewer; nothing but the selection was asked.
  EXPECT_EQ(DispWave[2], 1);
  EXPECT_EQ(serial().lines(), Lines{"SEL?\r"});
}

}  // namespace
