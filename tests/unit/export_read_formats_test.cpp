// The files of a whole read: the combined CSV and the sigrok session file, written and read
// back, for whole, cut and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/csv_text.h"
#include "formats/read_csv.h"
#include "formats/save_formats.h"
#include "formats/sigrok_session.h"
#include "records/channel_record.h"
#include "support/record_csv.h"
#include "support/sample_record.h"

namespace {

using records::ChannelRecord;

// Channel ch at 1 V/div (10x probe), ground at `ground` levels; 0.5 ms/div; a ramp.
ChannelRecord channel(unsigned ch, int16_t ground) {
  ChannelRecord r = testing_records::sample_record();
  r.channel = ch;
  r.read_at = records::Stamp{2026, 12, 20, 5, 41, 44, 226};
  r.vscale = 100000;
  r.gnd_posi = ground;
  r.position = ground == 0 ? "0.0E0" : ground == 50 ? "2.0E0" : "-1.0E0";
  r.invert = ch == 2 ? 1 : 0;
  for (int i = 0; i < records::kRecordLength; ++i)
    r.levels[size_t(i)] = int16_t((i * 7 + ch * 30) % 200 - 100);
  return r;
}

std::vector<ChannelRecord> four_channels() {
  return {channel(0, 50), channel(1, 0), channel(2, -25), channel(3, 0)};
}

// What a read gives back: settings as the files say them and the levels that have volts.
void expect_same_read(const std::vector<ChannelRecord>& want, const std::vector<ChannelRecord>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t c = 0; c < want.size(); ++c) {
    const ChannelRecord& w = want[c];
    const ChannelRecord& g = got[c];
    SCOPED_TRACE("CH" + std::to_string(w.channel + 1));
    EXPECT_EQ(g.channel, w.channel);
    EXPECT_EQ(records::stamp_iso_text(g.read_at), records::stamp_iso_text(w.read_at));
    EXPECT_EQ(g.probe, w.probe);
    EXPECT_EQ(g.vscale, w.vscale);
    EXPECT_EQ(g.gnd_posi, w.gnd_posi);
    EXPECT_EQ(records::position_div(g), records::position_div(w));
    EXPECT_EQ(g.coupling, w.coupling);
    EXPECT_EQ(g.bandwidth, w.bandwidth);
    EXPECT_EQ(g.invert, w.invert);
    EXPECT_EQ(records::time_per_div(g), records::time_per_div(w));
    EXPECT_EQ(records::horizontal_position(g), records::horizontal_position(w));
    EXPECT_EQ(g.trig_ch, w.trig_ch);
    EXPECT_EQ(records::trigger_level(g), records::trigger_level(w));
    EXPECT_EQ(g.acquisition.mode, w.acquisition.mode);
    EXPECT_EQ(g.acquisition.hold, w.acquisition.hold);
    EXPECT_EQ(g.acquisition.count, w.acquisition.count);
    EXPECT_EQ(g.acquisition.pairs, w.acquisition.pairs);
    EXPECT_EQ(g.points, w.points);
    EXPECT_EQ(g.damage, w.damage);
    ASSERT_EQ(g.levels.size(), size_t(records::kRecordLength));
    const size_t came = w.damage.empty() ? records::saved_points(w) : 0;
    for (size_t i = 0; i < came; ++i) ASSERT_EQ(g.levels[i], w.levels[i]) << "sample " << i;
  }
}

std::vector<ChannelRecord> cut_and_damaged() {
  std::vector<ChannelRecord> read = {channel(0, 50), channel(2, -25)};
  read[0].points = 1364;
  read[1].damage = "last byte 0x37 is not the terminator";
  return read;
}

TEST(ExportReadCsv, HeaderFirstThenSamplesThenTheSettings) {
  const std::vector<ChannelRecord> read = four_channels();
  const std::string text = formats::read_csv_text(read);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> l;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find('\n', pos);
      l.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return l;
  }();
  ASSERT_GT(lines.size(), size_t(records::kRecordLength + 2));
  EXPECT_EQ(lines[0], "time_s,CH1,CH2,CH3,CH4");
  // The same time and volts texts as each channel's own file.
  for (size_t c = 0; c < read.size(); ++c) {
    const testing_records::RecordCsv own =
        testing_records::parse_record_csv(formats::csv_text(read[c]));
    for (size_t i : {size_t(0), size_t(1250), size_t(2499)}) {
      const auto cells = testing_records::split_commas(lines[1 + i]);
      ASSERT_EQ(cells.size(), 5u);
      EXPECT_EQ(cells[0], own.rows[i][1]) << i;
      EXPECT_EQ(cells[1 + c], own.rows[i][3]) << "CH" << c + 1 << " sample " << i;
    }
  }
  EXPECT_EQ(lines[1 + records::kRecordLength], "# tdsview read");
  const std::string comments = text.substr(text.find("# tdsview read"));
  for (const char* want : {"# time_per_div_s,0.0005\n", "# sample_interval_s,2e-06\n",
                           "# trigger_source,CH1\n", "# CH1 probe,10\n", "# CH1 ground_level,50\n",
                           "# CH3 invert,ON\n",
                           "# CH3 volts_as,as displayed (inverted: at the probe tip they are "
                           "the negatives)\n",
                           "# CH1 volts_as,at the probe tip (not inverted)\n", "# CH4 rms_v,"})
    EXPECT_NE(comments.find(want), std::string::npos) << want;
  EXPECT_EQ(comments.find("# CH1 channel"), std::string::npos);
  EXPECT_EQ(comments.find("# CH2 time_per_div_s"), std::string::npos);
}

TEST(ExportReadCsv, MissingSamplesAreNanNeverAValue) {
  const std::string text = formats::read_csv_text(cut_and_damaged());
  EXPECT_NE(text.find("# CH1 points,1364\n"), std::string::npos);
  EXPECT_NE(text.find("# CH3 damaged,last byte 0x37 is not the terminator\n"), std::string::npos);
  size_t pos = text.find('\n') + 1;
  for (size_t i = 0; i < size_t(records::kRecordLength); ++i) {
    const size_t end = text.find('\n', pos);
    const auto cells = testing_records::split_commas(text.substr(pos, end - pos));
    pos = end + 1;
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1] == "nan", i >= 1364) << i;
    EXPECT_EQ(cells[2], "nan") << i;
  }
}

// A cut record comes back cut; a damaged one has no volts to come back from, so the file
// is refused instead of giving it levels.
std::vector<ChannelRecord> cut_only() {
  std::vector<ChannelRecord> read = cut_and_damaged();
  read[1].damage.clear();
  return read;
}

// A peak-detect read of two channels, the second cut in its 600th pair.
std::vector<ChannelRecord> peak_detect() {
  std::vector<ChannelRecord> read = {channel(0, 50), channel(1, 0)};
  for (ChannelRecord& r : read) r.acquisition = {"peak detect", 0, "held by the viewer", 39, true};
  read[1].points = 1201;
  return read;
}

TEST(ExportReadCsv, ReadsBackWhatItWrote) {
  for (const auto& read : {four_channels(), cut_only(), peak_detect()}) {
    std::vector<ChannelRecord> back;
    std::string why;
    ASSERT_TRUE(formats::parse_read_csv(formats::read_csv_text(read), &back, &why)) << why;
    expect_same_read(read, back);
  }
  std::vector<ChannelRecord> back;
  std::string why;
  EXPECT_FALSE(formats::parse_read_csv(formats::read_csv_text(cut_and_damaged()), &back, &why));
  EXPECT_NE(why.find("CH3: its samples are not in this file (damaged: last byte"),
            std::string::npos) << why;
}

TEST(ExportReadCsv, RefusesWhatItDidNotWriteWithTheLine) {
  const std::string good = formats::read_csv_text({channel(0, 50)});
  const std::string cut = good.substr(0, good.find("# tdsview read"));
  std::string bad_number = good;
  bad_number.replace(bad_number.find('\n') + 1, 8, "-0.0025,x");
  // A row short; a sample with no volts among those that came; volts behind the points.
  const std::string short_of_a_row = good.substr(0, good.find('\n') + 1) +
                                     good.substr(good.find('\n', good.find('\n') + 1) + 1);
  std::string hole = good;
  hole.replace(hole.find(',', hole.find('\n') + 1), hole.find('\n', hole.find('\n') + 1) -
                   hole.find(',', hole.find('\n') + 1), ",nan");
  std::vector<ChannelRecord> cut_read = {channel(0, 50)};
  cut_read[0].points = 100;
  std::string behind = formats::read_csv_text(cut_read);
  const size_t row_200 = [&] {
    size_t at = 0;
    for (int i = 0; i < 201; ++i) at = behind.find('\n', at) + 1;
    return at;
  }();
  behind.replace(behind.find(",nan", row_200), 4, ",0.5");
  const std::pair<std::string, std::string> cases[] = {
      {short_of_a_row, "CH1: 2500 samples expected, 2499 found"},
      {hole, "CH1 sample 0: no volts before the 2500 samples that came"},
      {behind, "CH1 sample 200: volts behind the 100 samples that came"},
      {"index,time_s,level,volts\n", "line 1: not the CSV file of a read"},
      {"time_s,CH2,CH1\n# tdsview read\n", "line 1: header"},
      {cut, "the comment lines are missing"},
      {bad_number, "line 2: not a number"},
      {"time_s,CH1\n1,2,3\n", "line 2: more cells than columns"},
  };
  for (const auto& [text, reason] : cases) {
    std::vector<ChannelRecord> back;
    std::string why;
    EXPECT_FALSE(formats::parse_read_csv(text, &back, &why)) << reason;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

TEST(ExportSigrokSession, SampleRateInSigroksWords) {
  const std::pair<uint64_t, const char*> cases[] = {
      {5, "5 Hz"},          {500000, "500 kHz"}, {2500000, "2.5 MHz"},
      {100000000000, "100 GHz"}, {1000, "1 kHz"}, {1250, "1.25 kHz"},
  };
  for (const auto& [hz, text] : cases) EXPECT_EQ(formats::samplerate_text(hz), text);
  ChannelRecord r = channel(0, 0);
  EXPECT_EQ(formats::read_samplerate(r), std::optional<uint64_t>(500000));
  r.time_scale = "5.0E1";
  EXPECT_EQ(formats::read_samplerate(r), std::optional<uint64_t>(5));
  r.time_scale.clear();
  EXPECT_FALSE(formats::read_samplerate(r));
}

TEST(ExportSigrokSession, ReadsBackWhatItWrote) {
  for (const auto& read : {four_channels(), cut_only(), peak_detect()}) {
    std::string bytes, why;
    ASSERT_TRUE(formats::sigrok_session(read, &bytes, &why)) << why;
    EXPECT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    std::vector<ChannelRecord> back;
    ASSERT_TRUE(formats::parse_sigrok_session(bytes, &back, &why)) << why;
    expect_same_read(read, back);
  }
  std::string bytes, why;
  ASSERT_TRUE(formats::sigrok_session(cut_and_damaged(), &bytes, &why)) << why;
  std::vector<ChannelRecord> back;
  EXPECT_FALSE(formats::parse_sigrok_session(bytes, &back, &why));
  EXPECT_NE(why.find("CH3: its samples are not in this file"), std::string::npos) << why;
}

TEST(ExportSigrokSession, RefusesWhatIsNoSessionOfARead) {
  std::string bytes, why;
  ASSERT_TRUE(formats::sigrok_session({channel(0, 0)}, &bytes, &why)) << why;
  std::vector<ChannelRecord> back;
  EXPECT_FALSE(formats::parse_sigrok_session(bytes.substr(0, bytes.size() / 2), &back, &why));
  EXPECT_NE(why.find("not a sigrok session file"), std::string::npos) << why;
  EXPECT_FALSE(formats::parse_sigrok_session("time_s,CH1\n", &back, &why));
  std::string flipped = bytes;
  flipped[flipped.size() / 3] ^= 0x55;   // inside a compressed entry: its check sum fails
  EXPECT_FALSE(formats::parse_sigrok_session(flipped, &back, &why));
}

TEST(ExportSaveFormats, ListsOfNamesAndTheDefault) {
  EXPECT_EQ(formats::SaveFormats().text(), "channel-csv,read-csv,screen");
  const std::pair<const char*, const char*> good[] = {
      {"sr", "sr"},
      {"view,channel-csv", "channel-csv,view"},
      {"all", "channel-csv,read-csv,sr,screen,view"},
      {"read-csv,read-csv", "read-csv"},
  };
  for (const auto& [list, text] : good) {
    formats::SaveFormats f;
    std::string why;
    ASSERT_TRUE(formats::SaveFormats::parse(list, &f, &why)) << list << ": " << why;
    EXPECT_EQ(f.text(), text);
  }
  for (const char* bad : {"", "csv", "sr,", "sr,,view", "SR"}) {
    formats::SaveFormats f;
    std::string why;
    EXPECT_FALSE(formats::SaveFormats::parse(bad, &f, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
