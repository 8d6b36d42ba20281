// Screenshots: the picture through the current palette, written whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/framebuffer.h"
#include "host/png_writer.h"
#include "support/png_reader.h"
#include "support/scratch_dir.h"

namespace {

class PcPng : public testing::Test {
 protected:
  testing_pc::ScratchDir dir_;
};

TEST_F(PcPng, WritesTheScreenThroughThePaletteAndReadsBackTheSame) {
  pc::Framebuffer fb;
  fb.setfillstyle(1, 4);
  fb.bar(10, 10, 300, 200);
  fb.setcolor(14);
  fb.line(0, 479, 639, 0);
  fb.outtextxy(320, 240, "Hello");
  fb.setpalette(4, 18);   // what is written is the colour shown now

  const std::string path = dir_.file("shot.png");
  std::string why;
  ASSERT_TRUE(host::write_png(fb, path, &why)) << why;

  testing_pc::RgbImage img;
  ASSERT_TRUE(testing_pc::read_png_rgb(path, &img));
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  std::vector<uint8_t> expected(640 * 480 * 3);
  fb.to_rgb(expected.data());
  EXPECT_TRUE(img.rgb == expected);
  const uint32_t rgb18 = pc::Framebuffer::ega_to_rgb(18);
  EXPECT_EQ(img.rgb[(20 * 640 + 20) * 3], rgb18 >> 16);
  EXPECT_EQ(dir_.files(), std::vector<std::string>{"shot.png"});   // no temporary left behind
}

TEST_F(PcPng, AFailedWriteLeavesNoFileAndSaysWhy) {
  pc::Framebuffer fb;
  std::string why;
  EXPECT_FALSE(host::write_png(fb, dir_.file("missing/shot.png"), &why));
  EXPECT_NE(why.find("missing/shot.png"), std::string::npos) << why;

  // A directory where the file should go: the rename fails, the temporary is removed.
  const std::string blocked = dir_.file("blocked.png");
  ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
  why.clear();
  EXPECT_FALSE(host::write_png(fb, blocked, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(dir_.files(), std::vector<std::string>{"blocked.png"});
}

TEST_F(PcPng, ReplacesAnOlderFileWhole) {
  const std::string path = dir_.file("shot.png");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture", f);
  std::fclose(f);
  pc::Framebuffer fb;
  fb.setbkcolor(1);
  std::string why;
  ASSERT_TRUE(host::write_png(fb, path, &why)) << why;
  testing_pc::RgbImage img;
  ASSERT_TRUE(testing_pc::read_png_rgb(path, &img));
  EXPECT_EQ(img.rgb[2], 0xAA);   // blue background
}

}  // namespace
