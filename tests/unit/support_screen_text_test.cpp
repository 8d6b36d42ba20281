// The text reader that integration tests use on screenshots reads back what was drawn.
#include <gtest/gtest.h>

#include "display/graphics.h"
#include "support/screen_text.h"
#include "support/virtual_pc.h"

TEST(ScreenText, ReadsBackTextOnAnyBackground) {
  testing_pc::VirtualPc pc;
  setfillstyle(SOLID_FILL, 7);
  bar(100, 100, 300, 120);
  setcolor(1);
  outtextxy(104, 104, "--- TDS2024 ---");
  setcolor(12);
  outtextxy(0, 432, " Time out !");
  outtextxy(0, 200, "MMWN@");   // glyphs with more set pixels than clear ones
  outtextxy(0, 300, "SEL?\r\x82\xB1");   // the PC's characters beyond ASCII
  testing_screen::Image img = testing_screen::from_framebuffer(pc.fb());
  EXPECT_EQ(testing_screen::read_text(img, 104, 104, 15), "--- TDS2024 ---");
  EXPECT_EQ(testing_screen::read_text(img, 0, 432, 12), " Time out ! ");
  EXPECT_EQ(testing_screen::read_text(img, 0, 200, 5), "MMWN@");
  EXPECT_EQ(testing_screen::read_text(img, 0, 300, 7), "SEL?\r\x82\xB1");
  EXPECT_EQ(testing_screen::text_colour(img, 8, 432), pc::Framebuffer::ega_to_rgb(60));
  EXPECT_EQ(testing_screen::text_colour(img, 200, 300), 0xFFFFFFFFu);
}
