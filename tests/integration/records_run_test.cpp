// The built programs with saved and recorded reads: a block that did not frame followed by
// good reads, a saved read opened again (its screen pixel for pixel), and a recorded
// four-channel session replayed by tdssim to the viewer (the same records and screen).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/csv_text.h"
#include "sim/scenario.h"
#include "sim/signals.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/sim_acquisitions.h"

namespace {

using testing_records::parse_record_csv;
using testing_records::read_text_file;
using testing_records::RecordCsv;
using testing_records::sorted_names;


using testing_proc::run_viewer;
using testing_proc::run_virtual;

std::vector<std::string> with_ending(const std::string& dir, const std::string& tail) {
  std::vector<std::string> out;
  for (const std::string& n : sorted_names(dir))
    if (n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(dir + "/" + n);
  return out;
}

testing_screen::Image picture(const std::string& png) {
  testing_screen::Image img;
  std::string why;
  EXPECT_TRUE(testing_screen::load_png(png, &img, &why)) << why;
  return img;
}

// A CSV text without its read_at line, which names the time of the read.
std::string without_read_time(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("# read_at,", 0) != 0 && line.rfind("# setup_file,", 0) != 0)
      out += line + "\n";   // the time of the read, and the setup file's name made of it
  return out;
}

// Every second block stops half way and starts again. Without the rest being read away,
// the block's second half stood in front of the next replies and every read after it was
// misaligned.
TEST(RecordsRun, AMisframedBlockIsSavedAsDamagedAndTheReadsAfterItAreWhole) {
  testing_pc::ScratchDir dir;
  const std::string scn = dir.file("restart_once.scn");
  std::ofstream(scn) << "fault.restart_after = 1257\nfault.restart_pause_ms = 300\n"
                        "fault.scope = curve\nfault.every = 2\n";
  const auto r = run_virtual({"--scenario", scn, "--save", dir.file("d"), "--keys",
                      "idle 6 idle 6 idle 6 idle 6 idle ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("tdsview: CH2 damaged: last byte 0x"), std::string::npos) << r.err;
  const std::vector<std::string> files = with_ending(dir.file("d"), "-CH2.csv");
  ASSERT_EQ(files.size(), 4u);
  const sim::Scenario s;
  const sim::SignalGenerator generator(s);
  for (size_t read = 0; read < 4; ++read) {
    SCOPED_TRACE("read " + std::to_string(read + 1));
    const RecordCsv csv = parse_record_csv(read_text_file(files[read]));
    if (read % 2 == 1) {
      EXPECT_EQ(csv.fields.count("damaged"), 1u);
      continue;
    }
    EXPECT_EQ(csv.fields.count("damaged"), 0u);
    EXPECT_EQ(int(csv.comments.size()), formats::kCsvCommentLines);
    EXPECT_EQ(*csv.number("volts_per_div"), s.channel[1].volts_per_div);
    EXPECT_EQ(*csv.number("time_per_div_s"), s.time_per_div);
    ASSERT_EQ(csv.rows.size(), sim::kRecordLength);
    const auto acquisition = testing_sim::acquisition_of(generator, 1, levels_of(csv));
    ASSERT_TRUE(acquisition) << "no acquisition of the instrument has these levels";
    const sim::Record sent = generator.record(1, *acquisition);
    for (size_t i = 0; i < sim::kRecordLength; ++i)
      ASSERT_EQ(csv.rows[i][2], std::to_string(sent[i])) << i;
  }
}

// Read the simulated instrument, save, open: after the automatic 0 the screen is the saved
// picture, whichever way the read is named.
TEST(RecordsRun, AnOpenedReadShowsTheSavedPicture) {
  testing_pc::ScratchDir dir;
  const std::string saves = dir.file("saves");
  ASSERT_EQ(run_virtual({"--sim", "--save", saves, "--keys", "idle 0 idle ESC"}).exit_code, 0);
  const std::vector<std::string> pngs = with_ending(saves, ".png");
  ASSERT_EQ(pngs.size(), 1u);
  const std::string stamp = pngs[0].substr(0, pngs[0].size() - 4);
  const std::vector<uint8_t> saved = testing_screen::above_message_lines(pngs[0]);
  for (const std::string& path : {saves, stamp, stamp + "-CH3.csv"}) {
    SCOPED_TRACE(path);
    const std::string shot = dir.file("open.png");
    const auto r = run_virtual({"--open", path, "--keys", "idle shot:" + shot + " ESC"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(testing_screen::above_message_lines(shot) == saved);
  }
  const auto none = run_virtual({"--open", dir.file("nothing"), "--keys", "ESC"});
  EXPECT_EQ(none.exit_code, 64);
  EXPECT_NE(none.err.find("no saved read there"), std::string::npos) << none.err;
}

// A four-channel read recorded, then replayed by tdssim on a pty to the viewer: the same
// records bit for bit (but for the time of the read) and the same screen.
TEST(RecordsRun, AReplayedSessionGivesTheSameRecordsAndScreen) {
  testing_pc::ScratchDir dir;
  const std::string rec = dir.file("session.rec");
  const auto first = run_virtual({"--sim", "--record", rec, "--save", dir.file("a"), "--keys",
                                  "idle 0 idle shot:" + dir.file("a.png") + " ESC"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string text = read_text_file(rec);
  EXPECT_EQ(text.rfind("# tdsview line recording\n", 0), 0u);
  EXPECT_NE(text.find(" tx CURV?\\r\n"), std::string::npos);
  EXPECT_NE(text.find(" rx :CURVE #42500"), std::string::npos);

  testing_proc::SimOnPty sim({"--replay", rec});
  ASSERT_FALSE(sim.port().empty());
  const auto second = run_viewer({"--port", sim.port(), "--save", dir.file("b"), "--keys",
                                  "idle 0 idle shot:" + dir.file("b.png") + " ESC"});
  ASSERT_EQ(second.exit_code, 0) << second.err;

  const std::vector<std::string> a = with_ending(dir.file("a"), ".csv");
  const std::vector<std::string> b = with_ending(dir.file("b"), ".csv");
  ASSERT_EQ(a.size(), 5u);   // the channels' files and the read's
  ASSERT_EQ(b.size(), 5u);
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(without_read_time(read_text_file(a[i])), without_read_time(read_text_file(b[i])))
        << a[i];
  EXPECT_TRUE(picture(dir.file("a.png")).rgb == picture(dir.file("b.png")).rgb);
}

}  // namespace
