// The table of a read's files: each kind named once and recognised by its name again, and
// each file the formats write read back through the table to the channels it was written
// from, whichever file of the read it is.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "formats/read_formats.h"
#include "formats/save_formats.h"
#include "support/sample_record.h"
#include "support/scratch_dir.h"

namespace {

using formats::ReadFileKind;
using formats::ReadFormat;
using formats::ReadLayout;

TEST(ReadFormats, EachKindHasOneEntryAndItsNamesAreItsOwn) {
  std::set<std::string> tails, ids;
  const ReadLayout read("d", "20261220-054144-226");
  for (const ReadFormat& f : formats::read_formats()) {
    EXPECT_EQ(&formats::read_format(f.kind), &f) << f.tail;
    EXPECT_TRUE(tails.insert(f.tail).second) << f.tail;
    if (f.id != nullptr) {
      EXPECT_TRUE(ids.insert(f.id).second) << f.id;
    }
    for (unsigned ch = 0; ch < (f.per_channel() ? 4u : 1u); ++ch) {
      ReadFileKind kind{};
      unsigned channel = 9;
      const auto back = ReadLayout::of_file(read.file(f.kind, ch), &kind, &channel);
      ASSERT_TRUE(back) << read.file(f.kind, ch);
      EXPECT_EQ(kind, f.kind) << read.file(f.kind, ch);
      if (f.per_channel()) {
        EXPECT_EQ(channel, ch);
      }
    }
    // A kind no save list names is written whenever the read has one.
    if (f.id == nullptr) {
      EXPECT_TRUE(formats::SaveFormats().has(f.kind)) << f.tail;
    }
  }
  EXPECT_EQ(formats::SaveFormats::names(), "channel-csv, read-csv, sr, screen, view");
}

// Writes every file of a two-channel read that the formats make, then opens the read from
// each of them: the same channels, levels and settings come back.
TEST(ReadFormats, EveryFileTheFormatsWriteOpensAsTheSameRead) {
  testing_pc::ScratchDir dir;
  std::vector<records::ChannelRecord> set = {testing_records::sample_record(),
                                             testing_records::sample_record(1364)};
  set[1].channel = 2;
  set[1].vscale = 20000;
  for (size_t i = 0; i < set[1].levels.size(); ++i) set[1].levels[i] = int16_t(int(i % 7) - 3);
  const ReadLayout read(dir.path(), set.front().read_at);
  std::vector<std::string> opened_from;
  for (const ReadFormat& f : formats::read_formats()) {
    if (f.write == nullptr) continue;
    for (const records::ChannelRecord& r : set) {
      std::string bytes, why;
      ASSERT_TRUE(f.write({set, f.per_channel() ? &r : nullptr}, &bytes, &why)) << why;
      std::ofstream(read.file(f.kind, r.channel), std::ios::binary) << bytes;
      if (!f.per_channel()) break;
    }
    if (f.read != nullptr) opened_from.push_back(read.file(f.kind, 0));
  }
  ASSERT_EQ(opened_from.size(), 3u);   // a channel's file, the read's CSV, its session
  for (const std::string& file : opened_from) {
    // A channel's own file opens the whole read of its stamp.
    const formats::SavedRead got = formats::load_read(file);
    ASSERT_EQ(got.size(), set.size()) << file;
    for (size_t i = 0; i < set.size(); ++i) {
      EXPECT_EQ(got[i].channel, set[i].channel) << file;
      EXPECT_EQ(got[i].points, set[i].points) << file;
      EXPECT_EQ(got[i].field("volts_per_div"), i == 0 ? "0.5" : "0.2") << file;
      for (size_t k = 0; k < set[i].points; ++k)
        ASSERT_EQ(got[i].levels[k], set[i].levels[k]) << file << " channel " << i << " at " << k;
    }
  }
}

}  // namespace
