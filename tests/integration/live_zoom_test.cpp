// Live zoom against tdssim on a pty: in the magnify view with continuous reads on, each
// refresh reads the window's samples alone (the range commands, blocks of the window's
// length), puts them at their place in the picture, and sets the range back so that a whole
// read gets 2500 samples; a moved window is read at the next refresh; a stopped instrument
// is not read again while nothing changed; a block shorter than its header is damaged, the
// range is set back and a whole read follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/recorded_commands.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/sent_log.h"

namespace {

using testing_records::commands_sent;
using testing_records::read_sent_log;
using testing_records::read_text_file;

constexpr const char* kWholeRange = "DAT:STAR 1;STOP 2500";

// Every CURV? the system sends (a whole read) comes with the whole record as the range:
// no range command before it, or the last one the whole record.
void expect_whole_range_before_system_reads(const std::vector<std::string>& sent) {
  std::string range;
  for (const std::string& c : sent) {
    if (c.find("STAR ") != std::string::npos) range = c;
    if (c == "CURV?") {
      EXPECT_TRUE(range.empty() || range.find(kWholeRange) == 0) << "a whole read after " << range;
    }
  }
}

TEST(LiveZoom, ReadsTheWindowAloneAtX10AndTheWholeRecordAfterIt) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), rec = dir.file("z.rec");
  const std::string zoomed = dir.file("zoomed.png"), whole = dir.file("whole.png");
  // A stopped instrument: every block shows the same acquisition.
  reliability::SimOnPty sim({"--log", log, "acquire.state=stop", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.port(), "--record", rec, "--keys",
       "idle 0 idle M + + + F5 idle RIGHT idle idle shot:" + zoomed +
           " F5 idle W idle shot:" + whole + " ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;

  // Key 0, F5's first (whole) read, the window, the moved window, and W: nothing more, since
  // nothing changed on the stopped instrument in between.
  const auto blocks = read_sent_log(log);
  struct Want {
    int channel, start, stop;
  };
  const std::vector<Want> want = {{1, 1, 2500}, {2, 1, 2500}, {1, 1, 2500}, {2, 1, 2500},
                                  {1, 1, 250},  {2, 1, 250},  {1, 251, 500}, {2, 251, 500},
                                  {1, 1, 2500}, {2, 1, 2500}};
  ASSERT_EQ(blocks.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    EXPECT_EQ(blocks[k].channel, want[k].channel);
    EXPECT_EQ(blocks[k].start, want[k].start);
    EXPECT_EQ(blocks[k].stop, want[k].stop);
  }

  const std::vector<std::string> sent = commands_sent(rec);
  for (const char* c : {"DAT:SOU CH1;STAR 1;STOP 250;:CURV?", "DAT:SOU CH2;STAR 1;STOP 250;:CURV?",
                        "DAT:SOU CH1;STAR 251;STOP 500;:CURV?"})
    EXPECT_NE(std::find(sent.begin(), sent.end(), c), sent.end()) << c;
  expect_whole_range_before_system_reads(sent);
  // The count is asked while the instrument stands still; the range goes back after every
  // refresh.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "ACQ:NUMAC?"), sent.end());
  int refreshes = 0, set_back = 0;
  for (const std::string& c : sent) {
    refreshes += c == "DAT:SOU CH2;STAR 1;STOP 250;:CURV?" || c == "DAT:SOU CH2;STAR 251;STOP 500;:CURV?";
    set_back += c == kWholeRange;
  }
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(set_back, 2);

  // The magnified traces the zoomed samples drew are those of the whole record there.
  testing_screen::Image a, b;
  ASSERT_TRUE(testing_screen::load_png(zoomed, &a));
  ASSERT_TRUE(testing_screen::load_png(whole, &b));
  int differing = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) differing += a.at(x, y) != b.at(x, y);
  EXPECT_EQ(differing, 0);
}

TEST(LiveZoom, ABlockShorterThanItsHeaderIsDamagedAndTheRangeGoesBack) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), rec = dir.file("z.rec"), err = dir.file("err");
  // Every third block stops after 100 bytes: key 5's and F5's whole reads are sound, the
  // first zoomed block is cut, then after a whole read and a sound zoomed one the next.
  reliability::SimOnPty sim({"--log", log, "ch2.on=off", "ch3.on=off", "ch4.on=off",
                             "fault.cut_after=100", "fault.scope=curve", "fault.every=3"});
  ASSERT_FALSE(sim.port().empty());
  testing_proc::ViewerRun o;
  o.err_file = err;
  const auto viewer = testing_proc::start_viewer(
      {"--port", sim.port(), "--record", rec, "--keys", "idle 5 idle M + + + F5 wait:600000"}, o);
  // Two damaged zoomed blocks: after the first a whole read came, then a zoom again.
  const std::string said = "live zoom: the block of CH1 came damaged";
  for (int i = 0; i < 1200; ++i) {
    const std::string text = read_text_file(err);
    size_t first = text.find(said);
    if (first != std::string::npos && text.find(said, first + 1) != std::string::npos) break;
    usleep(50'000);   // polling for the viewer's line; the loop's bound is only a guard
  }
  viewer->stop();
  const std::string text = read_text_file(err);
  const size_t first = text.find(said);
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(text.find(said, first + 1), std::string::npos) << text;

  const std::vector<std::string> sent = commands_sent(rec);
  expect_whole_range_before_system_reads(sent);
  // After the cut block: the range back, and the system's own whole read.
  const auto zoom = std::find(sent.begin(), sent.end(), "DAT:SOU CH1;STAR 1;STOP 250;:CURV?");
  ASSERT_NE(zoom, sent.end());
  const auto back = std::find(zoom, sent.end(), kWholeRange);
  ASSERT_NE(back, sent.end());
  EXPECT_NE(std::find(back, sent.end(), "CURV?"), sent.end());
  const auto blocks = read_sent_log(log);
  ASSERT_GE(blocks.size(), 6u);
  EXPECT_EQ(blocks[2].stop, 250);
  EXPECT_EQ(blocks[3].stop, 2500);
  EXPECT_EQ(blocks[4].stop, 250);
  EXPECT_EQ(blocks[5].stop, 250);
}

}  // namespace
