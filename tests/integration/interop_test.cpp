// Saved reads in the programs users open them with: pandas, numpy and sigrok-cli load every
// file of a read by the README's recipes and find the volts of the channels' own files
// (tests/interop/check_read_files.py), PulseView opens the session file under Xvfb, and the
// viewer opens the read's CSV file and its session file again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/csv_text.h"
#include "formats/file_names.h"
#include "formats/read_csv.h"
#include "formats/sigrok_session.h"
#include "records/channel_record.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/record_csv.h"
#include "support/sample_record.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/x_server.h"
#include "support/xdotool.h"

namespace {

using testing_records::sorted_names;

const std::string kChecker = std::string(TDS_SOURCE_DIR) + "/tests/interop/check_read_files.py";

// Every run here is of the simulated instrument or a saved read: in virtual time.
testing_proc::Result run(const std::vector<std::string>& args) {
  return testing_proc::run_virtual(args, 180);
}

testing_proc::Result check_files(const std::string& stamp) {
  testing_proc::Options opt;
  opt.timeout_s = 300;
  return testing_proc::run({"/usr/bin/python3", kChecker, stamp}, opt);
}

// A four-channel read of the simulated instrument saved in every format; its stamp.
std::string save_read(const std::string& dir) {
  const auto r = run({"--sim", "--save", dir, "--save-format", "all", "--keys", "idle 0 idle ESC"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> names = sorted_names(dir);
  EXPECT_EQ(names.size(), 9u);
  if (names.empty()) return dir + "/none";
  const std::string stamp = names[0].substr(0, records::stamp_text(records::Stamp{}).size());
  const std::vector<std::string> want = {stamp + "-CH1.csv", stamp + "-CH2.csv", stamp + "-CH3.csv",
                                         stamp + "-CH4.csv", stamp + "-setup.txt", stamp + "-view.png",
                                         stamp + ".csv", stamp + ".png", stamp + ".sr"};
  EXPECT_EQ(names, want);
  return dir + "/" + stamp;
}

testing_screen::Image picture(const std::string& png) {
  testing_screen::Image img;
  std::string why;
  EXPECT_TRUE(testing_screen::load_png(png, &img, &why)) << why;
  return img;
}

TEST(InteropRun, AFourChannelReadLoadsInPandasNumpyAndSigrok) {
  testing_pc::ScratchDir dir;
  const std::string stamp = save_read(dir.file("saves"));
  const auto checked = check_files(stamp);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;

  // The view is the window as seen, its top the program's picture.
  const testing_screen::Image view = picture(stamp + "-view.png");
  const testing_screen::Image screen = picture(stamp + ".png");
  EXPECT_EQ(view.width, 640);
  EXPECT_GT(view.height, 480);   // the status strip below the picture
  ASSERT_EQ(screen.height, 480);
  EXPECT_TRUE(std::equal(screen.rgb.begin(), screen.rgb.end(), view.rgb.begin()));
}

// A read stopped in CH2 and a block of CH3 that did not frame, beside a whole CH1.
std::vector<records::ChannelRecord> uneven_read() {
  std::vector<records::ChannelRecord> read;
  for (unsigned ch : {0u, 1u, 2u}) {
    records::ChannelRecord r = testing_records::sample_record();
    r.channel = ch;
    r.read_at = records::Stamp{2026, 12, 20, 5, 41, 44, 226};
    r.vscale = ch == 1 ? 50000 : 100000;
    r.gnd_posi = int16_t(25 * ch);
    r.position = std::to_string(ch);
    r.main_posi = "1.0E-4";
    for (int i = 0; i < records::kRecordLength; ++i)
      r.levels[size_t(i)] = int16_t((i * 3 + 40 * ch) % 180 - 90);
    read.push_back(r);
  }
  read[1].points = 1364;
  read[2].damage = "last byte 0x37 is not the terminator";
  return read;
}

const records::Stamp kUnevenStamp{2026, 12, 20, 5, 41, 44, 226};

// Records that are not whole, written as a save writes them.
TEST(InteropRun, MissingSamplesStayMissingInEveryClient) {
  testing_pc::ScratchDir dir;
  const std::vector<records::ChannelRecord> read = uneven_read();
  const records::Stamp& stamp = kUnevenStamp;
  for (const records::ChannelRecord& r : read)
    std::ofstream(formats::record_file_path(dir.path(), stamp, r.channel)) << formats::csv_text(r);
  std::ofstream(formats::read_csv_path(dir.path(), stamp)) << formats::read_csv_text(read);
  std::string bytes, why;
  ASSERT_TRUE(formats::sigrok_session(read, &bytes, &why)) << why;
  std::ofstream(formats::sigrok_path(dir.path(), stamp), std::ios::binary) << bytes;

  const auto checked = check_files(dir.path() + "/" + records::stamp_text(stamp));
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
}

TEST(InteropRun, TheViewerOpensTheReadsCsvAndSessionFile) {
  testing_pc::ScratchDir dir;
  const std::string stamp = save_read(dir.file("saves"));
  const std::vector<uint8_t> saved = testing_screen::above_message_lines(stamp + ".png");
  for (const std::string& path : {stamp + ".csv", stamp + ".sr"}) {
    SCOPED_TRACE(path);
    const std::string shot = dir.file("open.png");
    const auto r = run({"--open", path, "--keys", "idle shot:" + shot + " ESC"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(testing_screen::above_message_lines(shot) == saved);
  }
  // A session file cut short is refused, naming it.
  const std::string cut = dir.file("cut.sr");
  {
    const std::string bytes = testing_records::read_text_file(stamp + ".sr");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const auto refused = run({"--open", cut, "--keys", "ESC"});
  EXPECT_EQ(refused.exit_code, 64);
  EXPECT_NE(refused.err.find(cut), std::string::npos) << refused.err;
}

// A saved read shown by a logger: --repeat N reads it N times, and saving it again is one save
// of that read, not N - 1 saves that failed because the first one is there.
TEST(InteropRun, AnOpenedReadLoggedNTimesIsReadNTimesAndSavedOnce) {
  testing_pc::ScratchDir dir;
  std::vector<records::ChannelRecord> read = uneven_read();
  read.pop_back();   // its damaged channel, whose levels the read's file does not hold
  const std::string file = formats::read_csv_path(dir.file("in"), kUnevenStamp);
  mkdir(dir.file("in").c_str(), 0755);
  std::ofstream(file) << formats::read_csv_text(read);
  const auto logged = run({"--open", dir.file("in"), "--repeat", "3", "--save", dir.file("out")});
  EXPECT_EQ(logged.exit_code, 0) << logged.err;
  EXPECT_EQ(logged.err.find("there already"), std::string::npos) << logged.err;
  size_t lines = 0;
  for (char c : logged.out) lines += c == '\n';
  EXPECT_EQ(lines, 3u) << logged.out;
  EXPECT_NE(logged.out.find(" read 3: "), std::string::npos) << logged.out;
  EXPECT_EQ(logged.out.find(" read 4: "), std::string::npos) << logged.out;
  EXPECT_FALSE(sorted_names(dir.file("out")).empty());
}

// A read's CSV file opened alone stays what it says: a cut record is saved again cut; a
// malformed file is refused with its file, line and reason; a channel without volts in it
// (a damaged block) is refused rather than given levels.
TEST(InteropRun, AnOpenedReadsFileStaysWhatItSays) {
  testing_pc::ScratchDir dir;
  std::vector<records::ChannelRecord> read = uneven_read();
  const records::ChannelRecord damaged = read[2];
  read.pop_back();
  const std::string file = formats::read_csv_path(dir.file("in"), kUnevenStamp);
  mkdir(dir.file("in").c_str(), 0755);
  std::ofstream(file) << formats::read_csv_text(read);

  // By its directory: the read saved without the channels' files.
  const auto opened = run({"--open", dir.file("in"), "--save", dir.file("out"), "--keys", "idle ESC"});
  ASSERT_EQ(opened.exit_code, 0) << opened.err;
  const std::vector<std::string> names = sorted_names(dir.file("out"));
  ASSERT_EQ(names.size(), 4u);   // CH1, CH2, the read's CSV, the screen
  const auto ch1 = testing_records::parse_record_csv(
      testing_records::read_text_file(dir.file("out/" + names[0])));
  const auto ch2 = testing_records::parse_record_csv(
      testing_records::read_text_file(dir.file("out/" + names[1])));
  EXPECT_EQ(ch1.fields.count("points"), 0u);
  EXPECT_EQ(ch2.fields.at("points"), "1364");
  const auto want = testing_records::parse_record_csv(formats::csv_text(read[1]));
  ASSERT_EQ(ch2.rows.size(), want.rows.size());
  for (size_t i = 0; i < want.rows.size(); ++i)
    ASSERT_EQ(ch2.rows[i][3], want.rows[i][3]) << "CH2 sample " << i;

  std::string bad = formats::read_csv_text(read);
  const size_t row2 = bad.find('\n', bad.find('\n') + 1) + 1;
  bad.replace(bad.find(',', row2) + 1, 1, "x");
  std::ofstream(file) << bad;
  const auto malformed = run({"--open", file, "--keys", "ESC"});
  EXPECT_EQ(malformed.exit_code, 64);
  EXPECT_NE(malformed.err.find(file + ":3: not a number"), std::string::npos) << malformed.err;

  read.push_back(damaged);
  std::ofstream(file) << formats::read_csv_text(read);
  const auto refused = run({"--open", file, "--keys", "ESC"});
  EXPECT_EQ(refused.exit_code, 64);
  EXPECT_NE(refused.err.find(file + ": CH3: its samples are not in this file (damaged"),
            std::string::npos)
      << refused.err;
}

// F12 saves the files of --save-format as a read does.
TEST(InteropRun, SaveNowWritesTheChosenFormats) {
  testing_pc::ScratchDir dir;
  testing_proc::ViewerRun how;
  how.virtual_time = true;
  how.home = dir.path();
  const auto r = testing_proc::run_viewer(
      {"--sim", "--save-format", "sr,view", "--keys", "idle 5 idle F12 ESC"}, how);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> names = sorted_names(dir.file("tdsview"));
  // And the instrument's setup at the read, whatever the formats.
  ASSERT_EQ(names.size(), 3u);
  const std::string stamp = names[0].substr(0, records::stamp_text(records::Stamp{}).size());
  EXPECT_EQ(names, (std::vector<std::string>{stamp + "-setup.txt", stamp + "-view.png", stamp + ".sr"}));
  const auto shown = testing_proc::run({"/usr/bin/sigrok-cli", "-i", dir.file("tdsview/" + stamp + ".sr"),
                                        "--show"});
  EXPECT_NE(shown.out.find("- CH1: analog"), std::string::npos) << shown.out << shown.err;
  const std::string tdsview_dir = dir.file("tdsview");
  for (const std::string& n : names) std::remove((tdsview_dir + "/" + n).c_str());
  rmdir(tdsview_dir.c_str());
}

// PulseView 0.4 opens the session file: it reports the acquisition of the file done, names
// its window after it, and says no error.
TEST(InteropRun, PulseViewOpensTheSessionFile) {
  testing_pc::ScratchDir dir;
  const std::string stamp = save_read(dir.file("saves"));
  // PulseView keeps its settings under HOME: a home of its own, removed after.
  const std::string home = dir.file("home");
  struct Remove {
    std::string path;
    ~Remove() { testing_proc::run({"/bin/rm", "-rf", path}); }
  } remove_home{home};
  testing_pc::XServer x;
  std::string why;
  ASSERT_TRUE(x.start(&why)) << why;
  testing_proc::Options opt;
  opt.env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + home, "QT_QPA_PLATFORM=xcb"};
  opt.err_file = dir.file("pulseview.err");
  testing_proc::Background pulseview(
      {"/usr/bin/pulseview", "--clean", "--dont-scan", "--loglevel", "4", stamp + ".sr"}, opt);
  std::string line, outcome;
  while (!(line = pulseview.read_line(240)).empty()) {
    if (line.find("Acquisition took") != std::string::npos ||
        line.find("error") != std::string::npos) {
      outcome = line;
      break;
    }
  }
  EXPECT_NE(outcome.find("Acquisition took"), std::string::npos) << outcome;
  const std::string title = stamp.substr(stamp.rfind('/') + 1) + ".sr - PulseView";
  // xdotool waits for the window itself.
  const bool window =
      testing_proc::xdotool({"search", "--sync", "--name", title}, 120).exit_code == 0;
  EXPECT_TRUE(window) << "no window named " << title;
  pulseview.stop();
  const std::string err = testing_records::read_text_file(dir.file("pulseview.err"));
  EXPECT_NE(err.find("Received SR_DF_END packet"), std::string::npos);
  for (const char* bad : {"Failed to", "sr: session-file", "error"})
    EXPECT_EQ(err.find(bad), std::string::npos) << bad << " in:\n" << err;
}

}  // namespace
