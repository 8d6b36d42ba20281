// The host's parts that follow the program, without a window: what continuous reads press
// and when, which sample the cursors take at a screen point, and the strip's text.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "control/traffic_decoder.h"
#include "state/viewer_state.h"
#include "support/virtual_pc.h"
#include "ui/activity_title.h"
#include "ui/continuous_reads.h"
#include "ui/cursors.h"
#include "ui/measure_settings.h"
#include "ui/status_strip.h"

namespace {

class ContinuousReadsTest : public testing::Test {
 protected:
  // What the reader presses at one key wait of the command loop (0 for nothing).
  int press_at_key_wait() {
    reads_.poll(pc_.machine(), true);
    return pc_.keys().take();
  }
  testing_pc::VirtualPc pc_;
  bool ready_ = true;
  ui::ContinuousReads reads_{[this] { return ready_; }};
};

TEST_F(ContinuousReadsTest, PressesWAtTheCommandLoopsKeyWaitsOnlyWhileOn) {
  DispWave[0] = 1;
  EXPECT_EQ(press_at_key_wait(), -1);   // off
  reads_.set_on(true);
  reads_.poll(pc_.machine(), false);   // a look at the keyboard that is no key wait
  EXPECT_FALSE(pc_.keys().waiting());
  ready_ = false;                      // the Retry/Abort prompt
  EXPECT_EQ(press_at_key_wait(), -1);
  ready_ = true;
  pc_.keys().press('5');               // a person's key comes first
  reads_.poll(pc_.machine(), true);
  EXPECT_EQ(pc_.keys().take(), '5');
  EXPECT_FALSE(pc_.keys().waiting());
  EXPECT_EQ(press_at_key_wait(), 'W');
}

TEST_F(ContinuousReadsTest, PressesZeroWhenNoChannelIsShownYet) {
  for (int ch = 0; ch < 4; ++ch) DispWave[ch] = 0;
  reads_.set_on(true);
  EXPECT_EQ(press_at_key_wait(), '0');
}

TEST_F(ContinuousReadsTest, CountsItsOwnReadsAndEndsWithEscAtTheLimitOrAStop) {
  DispWave[1] = 1;
  std::vector<unsigned> told;
  reads_.on_change([&] { told.push_back(reads_.count()); });
  reads_.set_limit(2);
  reads_.set_on(true);
  reads_.on_read();   // a read of the person's own is not counted
  EXPECT_EQ(reads_.count(), 0u);
  for (unsigned n = 1; n <= 2; ++n) {
    reads_.poll(pc_.machine(), true);
    reads_.poll(pc_.machine(), true);   // not again before the program has taken it
    ASSERT_EQ(getch(), 'W');
    EXPECT_FALSE(pc_.keys().waiting());
    reads_.poll(pc_.machine(), false);  // the read's own looks at the keyboard
    EXPECT_FALSE(pc_.keys().waiting());
    reads_.on_read();
    EXPECT_EQ(reads_.count(), n);
  }
  EXPECT_EQ(press_at_key_wait(), 0x1B);
  EXPECT_EQ(press_at_key_wait(), -1);   // once
  EXPECT_EQ(told, (std::vector<unsigned>{0, 1, 2}));

  ui::ContinuousReads stopped([] { return true; });
  volatile std::sig_atomic_t flag = 0;
  stopped.watch_stop(&flag);
  stopped.set_on(true);
  flag = 1;   // SIGTERM
  stopped.poll(pc_.machine(), true);
  EXPECT_EQ(pc_.keys().take(), 0x1B);
}

TEST(CursorSampling, PointsOfTheMainWindowMapToSamplesAndBack) {
  testing_pc::VirtualPc pc;
  const ui::TraceArea a = ui::trace_area();
  ASSERT_LT(a.x0, a.x1);
  const int mid_y = (a.y0 + a.y1) / 2;
  EXPECT_EQ(ui::sample_at(a.x0, mid_y), a.first);
  EXPECT_FALSE(ui::sample_at(a.x0 - 1, mid_y));
  EXPECT_FALSE(ui::sample_at(a.x1 + 1, mid_y));
  EXPECT_FALSE(ui::sample_at(a.x0, a.y1 + 1));
  for (int x = a.x0; x <= a.x1; x += 37) {
    const auto index = ui::sample_at(x, mid_y);
    ASSERT_TRUE(index) << x;
    EXPECT_EQ(ui::column_of(*index), x) << "sample " << *index;
  }
  // Samples grow from left to right and stay inside the record.
  EXPECT_LT(*ui::sample_at(a.x0, mid_y), *ui::sample_at(a.x1, mid_y));
  EXPECT_LT(*ui::sample_at(a.x1, mid_y), 2500);
}

class StripText : public testing::Test {
 protected:
  std::string row(size_t k) const { return strip_.text_rows().at(k); }
  void send(const std::string& line) {
    for (char c : line + "\r") traffic_.line_sent(uint8_t(c), 0);
  }
  void receive(const std::string& bytes) {
    for (char c : bytes) {
      pc::RxChar rx;
      rx.value = uint8_t(c);
      traffic_.line_received(rx, 0);
    }
  }
  testing_pc::VirtualPc pc_;
  control::TrafficDecoder traffic_;
  ui::ActivityTitle activity_{traffic_};
  ui::Cursors cursors_;
  ui::MeasureSettings settings_;
  ui::StatusStrip strip_{"/dev/ttyUSB0", activity_, cursors_, settings_, [](uint16_t ch) {
                           records::ChannelRecord r;
                           r.channel = ch;
                           r.probe = 1;
                           r.vscale = 1;
                           r.levels.resize(2500);
                           for (size_t i = 0; i < r.levels.size(); ++i)
                             r.levels[i] = int16_t(std::lround(50 * std::sin(i * 0.02)));
                           r.points = r.levels.size();
                           return r;
                         }};
};

TEST_F(StripText, TheLineRowFollowsWhatTheProgramDoes) {
  EXPECT_EQ(row(0), "/dev/ttyUSB0  waiting for the instrument");
  traffic_.line_break(true, 0);
  EXPECT_EQ(row(0), "/dev/ttyUSB0  detecting the instrument...");
  traffic_.line_break(false, 0);
  receive(std::string("DCL\0\r", 5));
  EXPECT_EQ(row(0), "/dev/ttyUSB0  press 0 to read the instrument, F1 for help");
  send("DAT:SOU CH2");
  send("CURV?");
  receive(std::string(931, '\x10'));
  EXPECT_EQ(row(0), "/dev/ttyUSB0  reading CH2: 37%  SPACE stops, ESC quits");
  receive(std::string(2514 - 931, '\x10'));
  strip_.on_read(0x2);
  strip_.set_continuous(true, 1);
  EXPECT_EQ(row(0), "/dev/ttyUSB0  ready" + std::string(80 - 19 - 18, ' ') + "continuous: 1 read");
}

// A block's progress changes the strip a few times a second, not at every percent (each
// change would present a frame); the block's start and end change it at once.
TEST_F(StripText, AReadsProgressChangesTheStripAFewTimesASecond) {
  uint64_t now = 0;
  strip_.pace_progress([&now] { return now; });
  traffic_.line_break(true, 0);
  traffic_.line_break(false, 0);
  receive(std::string("DCL\0\r", 5));
  send("DAT:SOU CH1");
  const uint64_t before = strip_.generation();
  send("CURV?");
  receive("#");
  EXPECT_NE(strip_.generation(), before);
  EXPECT_EQ(row(0), "/dev/ttyUSB0  reading CH1: 0%  SPACE stops, ESC quits");
  std::set<uint64_t> seen;
  for (int i = 1; i < 2513; ++i) {   // 1.3 s at 19200 baud
    now += 520'833;
    receive("\x10");
    seen.insert(strip_.generation());
  }
  EXPECT_GE(seen.size(), 4u);
  EXPECT_LE(seen.size(), 7u);
  const uint64_t last = strip_.generation();
  now += 1000;
  receive("\r");
  EXPECT_NE(strip_.generation(), last);
  EXPECT_EQ(row(0), "/dev/ttyUSB0  press 0 to read the instrument, F1 for help");
}

TEST_F(StripText, TheNoteRowShowsALineFailureFirstThenANoteThenTheFileSaved) {
  EXPECT_EQ(row(1), "");
  strip_.set_saved("/home/me/tdsview/20240517-140321-457.png");
  EXPECT_EQ(row(1), "saved /home/me/tdsview/20240517-140321-457.png");
  strip_.set_note("Save error: /proc/none: No such file or directory", true);
  EXPECT_EQ(row(1), "Save error: /proc/none: No such file or directory");
  strip_.set_line_failure(" Lost /dev/ttyUSB0: Input/output error");
  EXPECT_EQ(row(1), "Lost /dev/ttyUSB0: Input/output error");
  strip_.on_read(0x1);   // a read that worked clears the failure
  EXPECT_EQ(row(1), "Save error: /proc/none: No such file or directory");
  // A long path loses its front, the reason stays.
  strip_.set_note("Save error: /" + std::string(90, 'd') + "/x.csv: No space left on device",
                  true);
  EXPECT_EQ(row(1).size(), 80u);
  EXPECT_EQ(row(1).rfind("...", 0), 0u) << row(1);
  EXPECT_EQ(row(1).substr(80 - 25), ": No space left on device") << row(1);
}

// A note longer than its row goes on where the cursor rows show only their hints (left of
// the page's and the gate's names), so that it shows whole.
TEST_F(StripText, ALongNoteGoesOnInTheCursorHintsPlacesAndShowsWhole) {
  const std::string note =
      "16 characters came back from /dev/ttyUSB0 but no line with \"DCL\" ending in CR: the "
      "instrument may end its lines otherwise or run at another speed; try --setup-link";
  strip_.set_note(note, true);
  const auto left = [&](size_t k) {
    std::string t = row(k).substr(0, ui::StatusStrip::kHintColumns);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  EXPECT_LE(row(1).size(), 80u);
  EXPECT_EQ(row(1) + " " + left(2) + (left(3).empty() ? "" : " " + left(3)), note)
      << row(1) << "\n" << row(2) << "\n" << row(3);
  EXPECT_NE(row(2).find("page "), std::string::npos) << row(2);   // the right side stays
  // With the time cursors placed, their row is theirs: the note keeps to its own row,
  // shortened at a word and marked so.
  cursors_.place(0, 100);
  EXPECT_NE(row(2).find("A #100"), std::string::npos) << row(2);
  EXPECT_LE(row(1).size(), 80u);
  EXPECT_EQ(row(1), "16 characters came back from /dev/ttyUSB0 but no line with \"DCL\" ending "
                    "in ...");
}

}  // namespace
