// The saved read's layout: every name a read's file can have, taken apart and built again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/file_names.h"

namespace {

using formats::ReadFileKind;
using formats::ReadLayout;

struct NameCase {
  const char* path;
  bool read;               // a file of a read
  const char* prefix;      // DIR/STAMP
  ReadFileKind kind;
  unsigned channel;
};

TEST(ReadLayout, AFileNamesItsReadAndKind) {
  const NameCase cases[] = {
      {"out/20261220-054144-226-CH1.csv", true, "out/20261220-054144-226", ReadFileKind::kChannel, 0},
      {"/a/b/20261220-054144-226-CH4.csv", true, "/a/b/20261220-054144-226", ReadFileKind::kChannel, 3},
      {"20261220-054144-226.csv", true, "20261220-054144-226", ReadFileKind::kReadCsv, 0},
      {"d/20261220-054144-226.sr", true, "d/20261220-054144-226", ReadFileKind::kSession, 0},
      {"d/20261220-054144-226.png", true, "d/20261220-054144-226", ReadFileKind::kScreen, 0},
      {"d/20261220-054144-226-view.png", true, "d/20261220-054144-226", ReadFileKind::kView, 0},
      {"d/20261220-054144-226-spectrum.csv", true, "d/20261220-054144-226", ReadFileKind::kSpectrum, 0},
      // No stamp, a stamp that is cut or too long, a channel the instrument has not, no tail.
      {"d/trace-CH1.csv", false, "", ReadFileKind::kChannel, 0},
      {"d/20261220-054144-22-CH1.csv", false, "", ReadFileKind::kChannel, 0},
      {"d/20261220-054144-2266.csv", false, "", ReadFileKind::kChannel, 0},
      {"d/2026122a-054144-226.csv", false, "", ReadFileKind::kChannel, 0},
      {"d/20261220-054144-226-CH5.csv", false, "", ReadFileKind::kChannel, 0},
      {"d/20261220-054144-226.txt", false, "", ReadFileKind::kChannel, 0},
      {"20261220-054144-226/x.csv", false, "", ReadFileKind::kChannel, 0},
  };
  for (const NameCase& c : cases) {
    ReadFileKind kind{};
    unsigned channel = 9;
    const std::optional<ReadLayout> read = ReadLayout::of_file(c.path, &kind, &channel);
    ASSERT_EQ(read.has_value(), c.read) << c.path;
    if (!c.read) continue;
    EXPECT_EQ(read->prefix(), c.prefix) << c.path;
    EXPECT_EQ(read->stamp(), "20261220-054144-226") << c.path;
    EXPECT_EQ(kind, c.kind) << c.path;
    if (kind == ReadFileKind::kChannel) {
      EXPECT_EQ(channel, c.channel) << c.path;
    }
    // The layout builds the very name it took apart.
    EXPECT_EQ(read->file(kind, channel), c.path);
  }
}

TEST(ReadLayout, AStampNamesEveryFileOfItsRead) {
  const ReadLayout read("/a/b/", records::Stamp{2024, 5, 7, 4, 3, 2, 9});
  EXPECT_EQ(read.stamp(), "20240507-040302-009");
  EXPECT_EQ(read.file(ReadFileKind::kChannel, 1), "/a/b/20240507-040302-009-CH2.csv");
  EXPECT_EQ(read.file(ReadFileKind::kSpectrum), "/a/b/20240507-040302-009-spectrum.csv");
  EXPECT_EQ(read.incomplete_marker(), "/a/b/20240507-040302-009.incomplete");
  EXPECT_EQ(ReadLayout("", "20240507-040302-009").file(ReadFileKind::kSession),
            "20240507-040302-009.sr");
}

TEST(ReadLayout, TheStampIsParsedIntoItsFields) {
  records::Stamp s;
  ASSERT_TRUE(records::parse_stamp_text("20261220-054144-226", &s));
  EXPECT_EQ(records::stamp_text(s), "20261220-054144-226");
  EXPECT_EQ(s.year, 2026);
  EXPECT_EQ(s.millisecond, 226);
  for (const char* not_one : {"", "20261220-054144", "20261220_054144-226", " 20261220-054144-226"})
    EXPECT_FALSE(records::parse_stamp_text(not_one)) << not_one;
}

TEST(ReadLayout, ATailTellsTheKindWithoutAStamp) {
  unsigned ch = 9;
  EXPECT_EQ(formats::read_file_kind("x/trace-CH3.csv", &ch), ReadFileKind::kChannel);
  EXPECT_EQ(ch, 2u);
  EXPECT_EQ(formats::read_file_kind("x/trace-spectrum.csv"), ReadFileKind::kSpectrum);
  EXPECT_EQ(formats::read_file_kind("x/trace.csv"), ReadFileKind::kReadCsv);
  EXPECT_EQ(formats::read_file_kind("x/trace.sr"), ReadFileKind::kSession);
  EXPECT_EQ(formats::read_file_kind("x/trace.bin"), std::nullopt);
}

}  // namespace
