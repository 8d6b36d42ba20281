// Message lines: the scrolling buffers of lines 0 to 2, line 3's field, and what each write
// and erase leaves on the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "support/display_fixtures.h"
#include "support/virtual_pc.h"

namespace {

using testing_display::all_colour;
using testing_display::count_colour;
using testing_display::Rect;

// clr and clr_d are separate steps: clr blanks the buffer, while clr_d erases the strip on the
// screen and leaves the buffer alone. y is the top of a strip 16 rows high.
struct LineCase {
  const char* name;
  char* buf;
  int y;
  uint16_t own;
  void (*clr)();
  void (*clr_d)();
  void (*show)(const char*);
  void (*show_c)(const char*, uint16_t);
};

const LineCase kLines[] = {
    {"line0", Msg0s, 432, Msg0Color, clr_msg0, clr_msg0d, disp_msg0, disp_msg0c},
    {"line1", Msg1s, 448, Msg1Color, clr_msg1, clr_msg1d, disp_msg1, disp_msg1c},
    {"line2", Msg2s, 464, Msg2Color, clr_msg2, clr_msg2d, disp_msg2, disp_msg2c},
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as LineCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const LineCase& l, std::ostream* os) { *os << l.name; }

std::string blanks(size_t n) { return std::string(n, ' '); }

// The 8 x 8 cell of column `col` on the line whose text starts at row y.
Rect cell(int col, int y) { return {col * 8, y, col * 8 + 7, y + 7}; }
// Both columns are included: cells(0, 76, y) ends at pixel column 76 * 8 + 7 = 615, just before
// cell 77.
Rect cells(int from, int to, int y) { return {from * 8, y, to * 8 + 7, y + 7}; }

// Colour tests need a visible glyph in every cell: '#' has pixels in the default font.
const char* kHashes64 = "################################################################";

class MessageLines : public ::testing::TestWithParam<LineCase> {
 protected:
  testing_pc::VirtualPc pc;
};

TEST(MessageBuffers, ClearedBuffersHoldBlanksAndAZero) {
  testing_pc::VirtualPc pc;
  for (const auto& l : kLines) {
    l.clr();
    EXPECT_EQ(std::string(l.buf), blanks(80)) << l.name;
  }
  clr_msg3();
  EXPECT_EQ(std::string(Msg3s), blanks(14));
}

// The buffer keeps a fixed length of 80: new text enters at the right and as many characters drop
// off at the left. Three characters leave 77 blanks, two more leave 75.
TEST_P(MessageLines, AppendScrollsTheHistoryLeft) {
  const LineCase& l = GetParam();
  l.clr();
  l.show("abc");
  EXPECT_EQ(std::string(l.buf), blanks(77) + "abc");
  l.show("de");
  EXPECT_EQ(std::string(l.buf), blanks(75) + "abcde");
  l.show("");
  EXPECT_EQ(std::string(l.buf), blanks(75) + "abcde") << "an empty text changes nothing";
  l.show(nullptr);
  EXPECT_EQ(std::string(l.buf), blanks(75) + "abcde") << "a null text counts as empty";
}

TEST_P(MessageLines, LongTextsAreCutToSixtyFourCharacters) {
  const LineCase& l = GetParam();
  // The history is 80 characters, too many for one write, so it goes in as 64 and 16. A further 64
  // then push out all the o's and leave just the last 16 characters.
  const std::string older = std::string(64, 'o') + "0123456789ABCDEF";
  struct {
    std::string text;
    std::string expect;
  } cases[] = {
      {std::string(64, 'x'), "0123456789ABCDEF" + std::string(64, 'x')},
      {std::string(64, 'y') + "zzzzzz", "0123456789ABCDEF" + std::string(64, 'y')},
      {std::string(500, 'q'), "0123456789ABCDEF" + std::string(64, 'q')},
  };
  for (const auto& c : cases) {
    l.clr();
    l.show(older.substr(0, 64).c_str());
    l.show(older.substr(64).c_str());
    ASSERT_EQ(std::string(l.buf), older);
    l.show(c.text.c_str());
    EXPECT_EQ(std::string(l.buf), c.expect) << "text of " << c.text.size();
    // The closing zero has to stay at index 80 even for a text of 500 characters.
    EXPECT_EQ(l.buf[80], '\0');
  }
}

TEST_P(MessageLines, ColouredAppendLeavesTheSameBuffer) {
  const LineCase& l = GetParam();
  l.clr();
  l.show_c("abc", ErrColor);
  l.show_c("\rxy", ErrColor);
  EXPECT_EQ(std::string(l.buf), blanks(74) + "abc\rxy") << "a carriage return is one cell";
  l.show_c(std::string(90, 'k').c_str(), ErrColor);
  // 90 characters are cut to 64, so 16 older cells remain: 10 blanks and the 6 characters of
  // "abc\rxy".
  EXPECT_EQ(std::string(l.buf), blanks(10) + "abc\rxy" + std::string(64, 'k'));
}

TEST_P(MessageLines, NeverClearedBufferScrollsAsBlanks) {
  const LineCase& l = GetParam();
  // The test means nothing unless the buffer starts out empty, so it stops here if it does not.
  ASSERT_EQ(l.buf[0], '\0');   // as loaded
  l.show("hi");
  EXPECT_EQ(std::string(l.buf), blanks(78) + "hi");
  std::memset(l.buf, 0, 82);
  l.show_c("ok", ErrColor);
  EXPECT_EQ(std::string(l.buf), blanks(78) + "ok");
  // A buffer with a stray shorter text is padded, never read past its end.
  std::strcpy(l.buf, "short");
  l.show("!");
  // The short text counts as standing in the leftmost cells. It is filled up to 80 and then
  // shifted by one, which costs it the s.
  EXPECT_EQ(std::string(l.buf), "hort" + blanks(75) + "!");
}

TEST_P(MessageLines, ItsOwnBufferAsTextRotatesTheLine) {
  const LineCase& l = GetParam();
  l.clr();
  l.show((std::string(64, 'a') + std::string(16, 'b')).c_str() + 64);   // 16 b's
  l.show(std::string(64, 'a').c_str());
  ASSERT_EQ(std::string(l.buf), std::string(16, 'b') + std::string(64, 'a'));
  // Source and destination are the same memory, so the text must be taken out before the line is
  // shifted. The last 16 cells, all a's, move to the front and the 64 cells taken follow them.
  l.show(l.buf);   // takes its first 64 cells: 16 b's and 48 a's
  EXPECT_EQ(std::string(l.buf), std::string(16, 'a') + std::string(16, 'b') + std::string(48, 'a'));
}

TEST(MessageBuffers, LineThreeReplacesAndCutsAtFourteen) {
  testing_pc::VirtualPc pc;
  clr_msg_all();
  disp_msg3c("Stop by Key !", ErrColor);
  EXPECT_STREQ(Msg3s, "Stop by Key !");
  disp_msg3c("abcdefghijklmnopqrst", ErrColor);
  // Only the first 14 characters fit. A shorter text is stored as it is, without blanks behind it,
  // unlike the 14 blanks that clr_msg3 leaves.
  EXPECT_STREQ(Msg3s, "abcdefghijklmn");
  disp_msg3c("x", ErrColor);
  EXPECT_STREQ(Msg3s, "x");
  disp_msg3c(nullptr, ErrColor);
  EXPECT_STREQ(Msg3s, "");
  EXPECT_EQ(std::string(Msg0s), blanks(80)) << "line 3 never changes line 0's buffer";
}

TEST(MessageBuffers, ClearAllEmptiesEveryBuffer) {
  testing_pc::VirtualPc pc;
  clr_msg_all();
  disp_msg0("a");
  disp_msg1("b");
  disp_msg2("c");
  disp_msg3c("d", 12);
  clr_msg_all();
  EXPECT_EQ(std::string(Msg0s), blanks(80));
  EXPECT_EQ(std::string(Msg1s), blanks(80));
  EXPECT_EQ(std::string(Msg2s), blanks(80));
  EXPECT_EQ(std::string(Msg3s), blanks(14));
}

// ---- on the screen ----

// Paints the whole screen in a colour no line uses, so that every erase shows.
void paint_screen(int colour) {
  // bar paints with the fill style and not with the current drawing colour, and both of its
  // corners are included.
  setfillstyle(SOLID_FILL, colour);
  bar(0, 0, 639, 479);
}

TEST_P(MessageLines, EraseCoversOnlyTheLinesStrip) {
  const LineCase& l = GetParam();
  paint_screen(5);
  strcpy(l.buf, "keep");
  l.clr_d();
  EXPECT_TRUE(all_colour(pc.fb(), {0, l.y, 639, l.y + 15}, BackColor));
  // Counting the whole screen proves the other half: 640 * 16 = 10240 background pixels are
  // exactly one strip, so nothing outside it was erased.
  EXPECT_EQ(count_colour(pc.fb(), {0, 0, 639, 479}, BackColor), 640 * 16);
  EXPECT_STREQ(l.buf, "keep") << "erasing leaves the buffer";
}

TEST_P(MessageLines, ThreeCharactersEndInTheLastColumns) {
  const LineCase& l = GetParam();
  paint_screen(5);
  l.clr();
  l.show("###");
  // The screen was painted in colour 5 before, so the blank cells must have been redrawn too, not
  // just the three new ones.
  EXPECT_TRUE(all_colour(pc.fb(), cells(0, 76, l.y), BackColor));
  for (int col = 77; col < 80; ++col)
    EXPECT_GT(count_colour(pc.fb(), cell(col, l.y), static_cast<uint8_t>(l.own)), 0) << col;
  // Text pixels are the line's colour, the rest of the cells background.
  auto counts = testing_display::colour_counts(pc.fb(), {616, l.y, 639, l.y + 15});
  EXPECT_EQ(counts.size(), 2u);
  // The three cells are 24 columns by 16 rows, so text and background together must account for
  // all 384 pixels.
  EXPECT_EQ(counts[BackColor] + counts[l.own], 24 * 16);
}

TEST_P(MessageLines, SeventyCharactersShowFromColumnSixteen) {
  const LineCase& l = GetParam();
  l.clr();
  l.show((std::string(kHashes64) + "......").c_str());
  // Had the six dots not been cut off, the text would have started at column 10 instead of 80 - 64
  // = 16.
  EXPECT_TRUE(all_colour(pc.fb(), cells(0, 15, l.y), BackColor));
  for (int col = 16; col < 80; ++col)
    ASSERT_GT(count_colour(pc.fb(), cell(col, l.y), static_cast<uint8_t>(l.own)), 0) << col;
}

TEST_P(MessageLines, ColouredTextLastsUntilTheNextWrite) {
  const LineCase& l = GetParam();
  const uint8_t err = static_cast<uint8_t>(ErrColor);
  const uint8_t own = static_cast<uint8_t>(l.own);
  l.clr();
  l.show("####");
  l.show_c("##", ErrColor);
  // The four older characters have moved to columns 74 to 77 and the two new ones stand in 78 and
  // 79.
  for (int col = 76; col < 78; ++col) {
    EXPECT_GT(count_colour(pc.fb(), cell(col, l.y), own), 0) << col;
    EXPECT_EQ(count_colour(pc.fb(), cell(col, l.y), err), 0) << col;
  }
  for (int col = 78; col < 80; ++col) {
    EXPECT_GT(count_colour(pc.fb(), cell(col, l.y), err), 0) << col;
    EXPECT_EQ(count_colour(pc.fb(), cell(col, l.y), own), 0) << col;
  }
  // The buffer keeps characters but no colours. This write moves the two ErrColor characters to
  // columns 75 and 76, where they are redrawn in the line's own colour.
  l.show_c("###", 15);
  EXPECT_EQ(count_colour(pc.fb(), cells(0, 79, l.y), err), 0) << "older text back in own colour";
  EXPECT_GT(count_colour(pc.fb(), cells(75, 76, l.y), own), 0);
  EXPECT_GT(count_colour(pc.fb(), cells(77, 79, l.y), 15), 0);
}

TEST_P(MessageLines, WritingALineLeavesTheOtherLinesAlone) {
  const LineCase& l = GetParam();
  clr_msg_all();
  for (const auto& other : kLines) other.show(kHashes64);
  // A full copy of the screen, so the write that follows cannot change what it is compared with.
  const pc::Framebuffer before = pc.fb();
  l.show("#");
  for (const auto& other : kLines) {
    if (other.y == l.y) continue;
    for (int y = other.y; y < other.y + 16; ++y)
      for (int x = 0; x < 640; ++x)
        ASSERT_EQ(pc.fb().index_at(x, y), before.index_at(x, y))
            << other.name << " changed at " << x << "," << y;
  }
}

// The names become part of the test names, so each must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EachScrollingLine, MessageLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageLineThree, ShowsFourteenCharactersFromX528) {
  testing_pc::VirtualPc pc;
  clr_msg_all();
  disp_msg3c("##############xxxxxx", ErrColor);
  const uint8_t err = static_cast<uint8_t>(ErrColor);
  // Cell 66 starts at 66 * 8 = 528, and 14 cells of 8 pixels reach exactly to the last column,
  // 639.
  for (int col = 66; col < 80; ++col)
    EXPECT_GT(count_colour(pc.fb(), cell(col, 432), err), 0) << col;
  EXPECT_EQ(count_colour(pc.fb(), {0, 432, 527, 447}, err), 0);
}

TEST(MessageLineThree, SharesLineZerosStrip) {
  testing_pc::VirtualPc pc;
  const uint8_t err = static_cast<uint8_t>(ErrColor);
  const uint8_t own = static_cast<uint8_t>(Msg0Color);
  clr_msg_all();
  // Two writes are needed to fill all 80 cells, since one carries at most 64 characters.
  disp_msg0(kHashes64);
  disp_msg0("################");
  // Line 3 covers line 0's last 14 cells on the screen only.
  disp_msg3c("#", ErrColor);
  EXPECT_GT(count_colour(pc.fb(), cell(66, 432), err), 0);
  EXPECT_TRUE(all_colour(pc.fb(), cells(67, 79, 432), BackColor));
  EXPECT_GT(count_colour(pc.fb(), cell(65, 432), own), 0) << "cells left of 528 stay";
  EXPECT_EQ(std::string(Msg0s), std::string(80, '#'));
  // The next write of line 0 redraws all 80 cells and line 3's text is gone from the screen.
  disp_msg0("");
  EXPECT_EQ(count_colour(pc.fb(), {0, 432, 639, 447}, err), 0);
  for (int col = 66; col < 80; ++col)
    EXPECT_GT(count_colour(pc.fb(), cell(col, 432), own), 0) << col;
  EXPECT_STREQ(Msg3s, "#") << "line 3 keeps its buffer";
}

TEST(MessageLineThree, EraseCoversOnlyItsField) {
  testing_pc::VirtualPc pc;
  paint_screen(5);
  clr_msg3d();
  EXPECT_TRUE(all_colour(pc.fb(), {528, 432, 639, 447}, BackColor));
  EXPECT_EQ(count_colour(pc.fb(), {0, 0, 639, 479}, BackColor), 112 * 16);
}

}  // namespace
