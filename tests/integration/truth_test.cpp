// What the viewer shows and saves came from the instrument: a device lost in the middle of
// a reply or a block is a failure, never data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace {

using reliability::Panel;
using testing_proc::Result;

std::string file_text(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The CH1? reply stops after "SCALE 5.0E-" and the instrument goes away while the viewer
// waits for the rest (tdssim ended once the viewer's recording shows the cut reply): the
// reader keeps what it had, so the readout does not say 5.00V, and the loss is said.
TEST(LostDevice, APtyClosedInTheMiddleOfAReplyChangesNoSetting) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("line.rec"), shot = dir.file("after.png");
  testing_proc::Background sim({TDSSIM_BIN, "ch1.scale=0.5", "ch2.on=off", "ch3.on=off",
                                "ch4.on=off", "fault.cut_after=47", "fault.scope=replies",
                                "fault.every=2"},
                               reliability::quiet_env());
  const std::string pty = sim.read_line(10);
  ASSERT_FALSE(pty.empty());
  auto viewer = std::async(std::launch::async, [&] {
    return reliability::run_headless(
        {"--port", pty, "--record", rec, "--keys", "idle 5 shot:" + shot}, 90);
  });
  const std::string cut = "rx :CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 5.0E-";
  EXPECT_TRUE(reliability::eventually(
      [&] { return file_text(rec).find(cut) != std::string::npos; }, 60))
      << file_text(rec);
  sim.stop();
  const Result r = viewer.get();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("tdsview: Lost " + pty + ": "), std::string::npos) << r.err;
  const Panel panel = Panel::of(reliability::load_shot(shot));
  ASSERT_EQ(panel.rows.size(), 11u);
  EXPECT_EQ(panel.text().find("5.00V"), std::string::npos) << panel.text();
  EXPECT_NE(panel.text().find("CH1 10.0mV /div"), std::string::npos) << panel.text();   // as it was
}

}  // namespace
