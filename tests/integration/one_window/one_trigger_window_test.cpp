// One trigger in a window, with keys typed while the viewer works: a key in the middle of
// CH3's block ends that block as always, and the four blocks still come from one acquisition,
// the instrument running again afterwards; with --single a key stops the wait for a fresh
// acquisition, and nothing is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reliability_viewer.h"
#include "support/scratch_dir.h"
#include "support/sent_log.h"

namespace {

using reliability::eventually;
using reliability::Image;
using reliability::lines_in;
using reliability::SimOnPty;

// Whether any row of the status strip under the picture holds `text`.
bool strip_holds(const Image& img, const std::string& text) {
  if (img.width != 640 || img.height < 480 + 84) return false;
  for (int row = 0; row < 8; ++row)
    if (testing_screen::read_text(img, 0, 480 + 3 + 10 * row, 80).find(text) != std::string::npos)
      return true;
  return false;
}

// Types 0 until a block has gone out: under load a first key can be taken at the
// Retry/Abort prompt (a missed wake-up answer on the pty), where it only tries again.
bool read_started(reliability::WindowedViewer& view, const std::string& log) {
  int polls = 0;
  return eventually(
      [&] {
        if (polls++ % 60 == 0) view.type("0");
        return lines_in(log) >= 1;
      },
      90);
}

TEST(OneTriggerWindow, AKeyInTheMiddleOfCh3LeavesTheReadOneAcquisition) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log");
  SimOnPty sim({"--log", log});
  ASSERT_FALSE(sim.pty().empty());
  reliability::WindowedViewer view;
  std::string why;
  if (!view.start({"--port", sim.port()}, &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(read_started(view, log));
  // CH3's block is on its way once tdssim logs it (1.3 s on the line): a key stops it.
  ASSERT_TRUE(eventually([&] { return lines_in(log) >= 3; }, 60));
  view.type("f");
  ASSERT_TRUE(eventually([&] { return lines_in(log) >= 4; }, 60));
  ASSERT_TRUE(eventually([&] { return reliability::messages_cleared(view.grab()); }, 30, 0.5));
  view.type("5");
  ASSERT_TRUE(eventually([&] { return lines_in(log) >= 5; }, 60));
  // The read's end (a key during it would only stop it), then ESC.
  ASSERT_TRUE(eventually([&] { return reliability::messages_cleared(view.grab()); }, 30, 0.5));
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);

  const auto sent = testing_records::read_sent_log(log);
  ASSERT_EQ(sent.size(), 5u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(sent[i].acquisition, sent[0].acquisition) << "CH" << sent[i].channel;
  EXPECT_GT(sent[4].acquisition, sent[0].acquisition);   // it ran again after the stopped read
}

TEST(OneTriggerWindow, WithSingleAKeyStopsTheWaitForAFreshAcquisition) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log");
  // 5 s a division: an acquisition takes 50 s.
  SimOnPty sim({"--log", log, "horizontal.scale=5", "ch2.on=off", "ch3.on=off", "ch4.on=off"});
  ASSERT_FALSE(sim.pty().empty());
  reliability::WindowedViewer view;
  std::string why;
  if (!view.start({"--port", sim.port(), "--single"}, &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(eventually([&] { return strip_holds(view.grab_window(), "press 0"); }, 60));
  int polls = 0;
  ASSERT_TRUE(eventually(
      [&] {
        if (polls++ % 60 == 0) view.type("5");
        return strip_holds(view.grab_window(), "waiting for a single acquisition");
      },
      90));
  view.type("f");
  EXPECT_TRUE(eventually(
      [&] { return strip_holds(view.grab_window(), "single sequence stopped by a key"); }, 30));
  view.type("Escape");
  EXPECT_EQ(view.wait_exit(20).exit_code, 0);
  EXPECT_EQ(lines_in(log), 0);   // nothing was read
}

}  // namespace
