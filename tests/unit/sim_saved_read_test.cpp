// Reading a saved read back: a whole, well-formed record of the viewer's is taken as it
// says (incomplete, damaged, settings never read); anything else is refused with the file,
// the line and the reason, and a file of the read that cannot be read is an error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/csv_text.h"
#include "sim/replies.h"
#include "sim/saved_read.h"
#include "support/sample_record.h"
#include "support/scratch_dir.h"

namespace {

const char* kName = "20261220-101500-000-CH1.csv";

// The sample record with its ground a division below the centre.
records::ChannelRecord sample(size_t points = records::kRecordLength) {
  records::ChannelRecord r = testing_records::sample_record(points);
  r.position = "-1.0E0";
  r.gnd_posi = -25;
  return r;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The text with line `n` (1-based) replaced by `with` (or removed when `with` is null).
std::string with_line(const std::string& text, size_t n, const char* with) {
  std::string out;
  size_t at = 0, line = 1;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string l = text.substr(at, end - at);
    if (line != n) out += l + "\n";
    else if (with) out += std::string(with) + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
    ++line;
  }
  return out;
}

TEST(SavedRead, TakesAWholeRecordAsItSays) {
  testing_pc::ScratchDir dir;
  records::ChannelRecord cut = sample(987);
  cut.probe = 0;      // never read
  cut.coupling = 3;
  write(dir.file(kName), formats::csv_text(cut));
  const auto read = formats::load_saved_read(dir.file(kName));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].channel, 0u);
  EXPECT_EQ(read[0].points, 987u);
  EXPECT_EQ(read[0].levels[986], int8_t(986 % 100 - 50));
  EXPECT_EQ(read[0].levels[987], 0);
  EXPECT_EQ(read[0].field("probe"), "");
  EXPECT_EQ(read[0].field("coupling"), "");
  EXPECT_EQ(read[0].field("volts_per_div"), "0.5");
  EXPECT_EQ(read[0].damage, "");

  records::ChannelRecord bad = sample();
  bad.damage = "last byte 0x41 is not the terminator";
  write(dir.file(kName), formats::csv_text(bad));
  EXPECT_EQ(formats::load_saved_read(dir.path())[0].damage, "last byte 0x41 is not the terminator");
}

// Served again, a setting the file leaves empty is left out of the replies, as it was when
// the read was made; the rest are the file's.
TEST(SavedRead, SettingsNeverReadStayOutOfTheReplies) {
  testing_pc::ScratchDir dir;
  records::ChannelRecord r = sample();
  r.probe = 0;
  r.trig_level.clear();
  write(dir.file(kName), formats::csv_text(r));
  sim::Scenario s;
  sim::apply_saved_read(s, dir.file(kName));
  const sim::NumberStyle n;
  EXPECT_EQ(sim::render(sim::channel_reply(s, 0, n)),
            ":CH1:SCALE 5.0E-1;POSITION -1.0E0;COUPLING DC;BANDWIDTH OFF;INVERT OFF");
  EXPECT_EQ(sim::render(sim::trigger_level_reply(s, n)), ":TRIGGER:MAIN");
  EXPECT_EQ(sim::render(sim::trigger_source_reply(s)), ":TRIGGER:MAIN:EDGE:SOURCE CH1");
  EXPECT_FALSE(s.channel[1].on);
}

TEST(SavedRead, RefusesWhatIsNoWholeRecordNamingFileLineAndReason) {
  const std::string whole = formats::csv_text(sample());
  const std::string cut = formats::csv_text(sample(987));
  const size_t header = formats::kCsvCommentLines + 1;   // the line of the header row
  std::string hundred = whole.substr(0, whole.find("\n100,") + 1);
  std::string swapped = with_line(with_line(whole, header + 1, "1,-0.0025,-49,-0.98"),
                                  header + 2, "0,-0.0025,-50,-1");
  struct Case {
    const char* name;
    std::string text;
    std::string said;   // after "FILE:"
  };
  const Case cases[] = {
      {"empty", "", "1: empty file"},
      {"header only", whole.substr(0, whole.find("index,time_s,level,volts\n") + 25),
       std::to_string(header) + ": 2500 rows expected, 0 found"},
      {"100 rows", hundred, std::to_string(header + 100) + ": 2500 rows expected, 100 found"},
      {"2501 rows", whole + "2500,0.0025,1,0.02\n",
       std::to_string(header + 2501) + ": more than 2500 rows"},
      {"rows out of order", swapped,
       std::to_string(header + 1) + ": row \"1\" where row 0 belongs"},
      {"nan", with_line(whole, header + 4, "3,-0.0025,nan,"),
       std::to_string(header + 4) + ": level \"nan\" is not a whole number from -128 to 127"},
      {"abc", with_line(whole, header + 4, "3,-0.0025,abc,"),
       std::to_string(header + 4) + ": level \"abc\" is not a whole number from -128 to 127"},
      {"999", with_line(whole, header + 4, "3,-0.0025,999,"),
       std::to_string(header + 4) + ": level \"999\" is not a whole number from -128 to 127"},
      {"1.5", with_line(whole, header + 4, "3,-0.0025,1.5,"),
       std::to_string(header + 4) + ": level \"1.5\" is not a whole number from -128 to 127"},
      {"empty level", with_line(whole, header + 4, "3,-0.0025,,"),
       std::to_string(header + 4) + ": level \"\" is not a whole number from -128 to 127"},
      // "# points" is one comment line more
      {"level behind the points", with_line(cut, header + 2 + 990, "990,0,5,0.1"),
       std::to_string(header + 2 + 990) + ": a level behind \"# points,987\""},
      {"no header row", with_line(whole, header, "index,level"),
       std::to_string(header) + ": not a saved record: no header row"},
  };
  testing_pc::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(dir.file(kName), c.text);
    try {
      formats::load_saved_read(dir.file(kName));
      ADD_FAILURE() << "accepted";
    } catch (const formats::SavedReadError& e) {
      EXPECT_EQ(std::string(e.what()), dir.file(kName) + ":" + c.said);
    }
  }
}

// A file of the read that is there but is no readable file (a dangling link, a FIFO, a
// directory) is an error, not a channel that was off.
TEST(SavedRead, AFileOfTheReadThatCannotBeReadIsAnError) {
  struct Maker {
    std::function<void(const std::string&)> make;
    bool named_itself;   // a directory named is one to look for reads in
  };
  const Maker makers[] = {
      {[](const std::string& p) { ASSERT_EQ(symlink("/nonexistent/x.csv", p.c_str()), 0); }, true},
      {[](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, true},
      {[](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, false},
  };
  for (const Maker& m : makers) {
    testing_pc::ScratchDir dir;
    write(dir.file("20261220-101500-000-CH2.csv"), formats::csv_text(sample()));
    const std::string ch1 = dir.file(kName);
    m.make(ch1);
    std::vector<std::string> names = {dir.file("20261220-101500-000-CH2.csv"), dir.path()};
    if (m.named_itself) names.push_back(ch1);
    for (const std::string& named : names) {
      try {
        formats::load_saved_read(named);
        ADD_FAILURE() << named << " accepted";
      } catch (const formats::SavedReadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(ch1 + ": ", 0), 0u) << e.what();
      }
    }
    rmdir(ch1.c_str());
  }
}

}  // namespace

namespace {

// Any file a save writes names its read, as --open and --ref promise: the window's picture
// and the spectrum's bins too, not only the channels' files and the screen's.
TEST(SavedRead, EveryFileOfAReadNamesIt) {
  testing_pc::ScratchDir dir;
  write(dir.file(kName), formats::csv_text(sample()));
  const std::string stamp = "20261220-101500-000";
  for (const char* tail : {"", "-CH1.csv", ".png", "-view.png", ".csv", ".sr", "-spectrum.csv"}) {
    SCOPED_TRACE(tail);
    const auto read = formats::load_saved_read(dir.file(stamp + tail));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].file, dir.file(kName));
  }
}

}  // namespace
