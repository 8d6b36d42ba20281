// The instrument's screen image against tdssim on a pty: X (a key-script token too) asks
// for it at the key wait; it is saved as STAMP-hardcopy.png beside the reads' files, equal in
// size and pixels to what the simulator drew, and shown in the view until the next key; a key
// stops it and the next read is whole; a cut or damaged image is refused and said so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reliability_viewer.h"
#include "support/png_reader.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/sent_log.h"

namespace {

using testing_records::files_in;
using testing_records::levels_of;
using testing_records::parse_record_csv;
using testing_records::read_sent_log;
using testing_records::read_text_file;

// tdssim's --screen-log: each hardcopy's pixels, RGB, rows from the top.
struct DrawnScreen {
  size_t file_bytes = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
std::vector<DrawnScreen> read_screen_log(const std::string& path) {
  std::vector<DrawnScreen> screens;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word, size, palette, pixels;
    DrawnScreen s;
    in >> word >> s.file_bytes >> size >> palette >> pixels;
    s.width = std::atoi(size.c_str());
    s.height = std::atoi(size.c_str() + size.find('x') + 1);
    std::vector<uint32_t> colours;
    for (size_t i = 0; i + 6 <= palette.size(); i += 7)
      colours.push_back(uint32_t(std::stoul(palette.substr(i, 6), nullptr, 16)));
    for (char c : pixels) {
      const uint32_t rgb = colours.at(size_t(std::stoi(std::string(1, c), nullptr, 16)));
      for (int shift : {16, 8, 0}) s.rgb.push_back(uint8_t(rgb >> shift));
    }
    screens.push_back(std::move(s));
  }
  return screens;
}

std::vector<std::string> hardcopies_in(const std::string& dir) { return files_in(dir, "-hardcopy.png"); }

TEST(Hardcopy, SavedAndShownEqualInSizeAndPixelsToWhatTheSimulatorDrew) {
  testing_pc::ScratchDir dir;
  const std::string screens = dir.file("screens.log"), saved = dir.file("saved"),
                    view = dir.file("view.png"), after = dir.file("after.png");
  reliability::SimOnPty sim({"--screen-log", screens});
  ASSERT_FALSE(sim.pty().empty());
  // The token after X waits for the image; the program key after the view hides it.
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--save", saved, "--keys",
       "X view:" + view + " Z idle view:" + after + " ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<DrawnScreen> drawn = read_screen_log(screens);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].width, 320);
  EXPECT_EQ(drawn[0].height, 240);
  const std::vector<std::string> names = hardcopies_in(saved);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(r.err.find("hardcopy saved: " + saved + "/" + names[0]), std::string::npos) << r.err;
  testing_pc::RgbImage png;
  ASSERT_TRUE(testing_pc::read_png_rgb(saved + "/" + names[0], &png));
  EXPECT_EQ(png.width, drawn[0].width);
  EXPECT_EQ(png.height, drawn[0].height);
  EXPECT_TRUE(png.rgb == drawn[0].rgb);

  // The view showed it over the picture at twice its size, until the next key.
  testing_pc::RgbImage shown, later;
  ASSERT_TRUE(testing_pc::read_png_rgb(view, &shown));
  ASSERT_TRUE(testing_pc::read_png_rgb(after, &later));
  size_t same = 0, same_after = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t* want = &png.rgb[(size_t(y / 2) * 320 + size_t(x / 2)) * 3];
      const size_t at = (size_t(y) * size_t(shown.width) + size_t(x)) * 3;
      same += std::equal(want, want + 3, &shown.rgb[at]);
      same_after += std::equal(want, want + 3, &later.rgb[at]);
    }
  EXPECT_EQ(same, 640u * 480u);
  EXPECT_LT(same_after, 640u * 480u * 3 / 4);
}

TEST(Hardcopy, AKeyStopsItAndTheNextReadIsWhole) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved");
  // Slowed to minutes, so that the key comes while it is under way.
  reliability::SimOnPty sim({"--log", log, "fault.scope=hardcopy", "fault.byte_gap_ms=5"});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r = reliability::run_headless(
      {"--port", sim.pty(), "--save", saved, "--keys", "X at:15000:SPACE 0 idle ESC"});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("hardcopy stopped: stopped by a key after"), std::string::npos) << r.err;
  EXPECT_TRUE(hardcopies_in(saved).empty());
  // The read after it: four blocks, each saved as the instrument sent it.
  const auto sent = read_sent_log(log);
  ASSERT_EQ(sent.size(), 4u);
  std::vector<std::string> csvs;
  for (const std::string& n : files_in(saved, ".csv"))
    if (testing_records::is_channel_csv(n)) csvs.push_back(n);
  ASSERT_EQ(csvs.size(), 4u) << r.err;
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(levels_of(parse_record_csv(read_text_file(saved + "/" + csvs[i]))), sent[i].samples)
        << csvs[i];
}

TEST(Hardcopy, ACutOrDamagedImageIsRefusedAndSaid) {
  struct Case {
    const char* fault;
    const char* said;
  } cases[] = {
      {"fault.cut_after=5000", "hardcopy refused: cut: the line went silent after 5000 of "},
      {"fault.garbage=on", "hardcopy refused: what came is no bitmap"},
      {"fault.nul_every=1000", "hardcopy refused: more came than the "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    testing_pc::ScratchDir dir;
    const std::string saved = dir.file("saved");
    reliability::SimOnPty sim({"fault.scope=hardcopy", c.fault});
    ASSERT_FALSE(sim.pty().empty());
    const reliability::Result r =
        reliability::run_headless({"--port", sim.pty(), "--save", saved, "--keys", "X ESC"});
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing saved"), std::string::npos) << r.err;
    EXPECT_TRUE(hardcopies_in(saved).empty());
  }
}

TEST(Hardcopy, NeverWithFreeRun) {
  reliability::SimOnPty sim({});
  ASSERT_FALSE(sim.pty().empty());
  const reliability::Result r =
      reliability::run_headless({"--port", sim.pty(), "--free-run", "--keys", "X ESC"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("hardcopy refused: not with --free-run"), std::string::npos) << r.err;
}

}  // namespace
