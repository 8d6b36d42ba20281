// The hardcopy's decoding: the instrument's bitmaps (uncompressed and RLE4) come out as the
// screen that was drawn; a file that is cut, of another size, or whose header does not
// agree with itself is refused with the reason, before SDL2 reads it.
#include <gtest/gtest.h>

#include <string>

#include "sim/screen_image.h"
#include "ui/hardcopy_view.h"

namespace {

sim::ScreenImage drawn() {
  sim::Scenario s;
  sim::SignalGenerator g(s);
  sim::ScreenContent c;
  c.setup = &s;
  for (size_t ch = 0; ch < 4; ++ch) c.traces[ch] = g.record(ch, 1);
  return sim::draw_screen(c);
}

void put32(std::string* f, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) (*f)[at + i] = char(v >> (8 * i) & 0xFF);
}

TEST(UiHardcopyView, DecodesTheInstrumentsBitmapsToTheScreenDrawn) {
  const sim::ScreenImage screen = drawn();
  for (sim::ImageFormat f : {sim::ImageFormat::Bmp, sim::ImageFormat::Rle}) {
    ui::ScreenImage im;
    std::string why;
    ASSERT_TRUE(ui::decode_screen_image(sim::image_file(screen, f), &im, &why)) << why;
    ASSERT_EQ(im.width, 320);
    ASSERT_EQ(im.height, 240);
    size_t differ = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint8_t* p = &im.rgb[(size_t(y) * 320 + size_t(x)) * 3];
        const sim::Rgb want = screen.rgb(x, y);
        differ += p[0] != want.r || p[1] != want.g || p[2] != want.b;
      }
    EXPECT_EQ(differ, 0u);
  }
}

TEST(UiHardcopyView, RefusesWhatIsNoWholeScreenBitmap) {
  const std::string bmp = sim::image_file(drawn(), sim::ImageFormat::Bmp);
  const std::string rle = sim::image_file(drawn(), sim::ImageFormat::Rle);
  auto with = [](std::string f, size_t at, uint32_t v) {
    put32(&f, at, v);
    return f;
  };
  std::string wide = with(bmp, 18, 640);
  std::string short_pixels = with(bmp.substr(0, bmp.size() - 160), 2, uint32_t(bmp.size() - 160));
  struct Case {
    const char* what;
    std::string file;
    std::string why;
  } cases[] = {
      {"nothing", "", "not a bitmap"},
      {"another format", "GIF89a" + bmp.substr(6), "not a bitmap"},
      {"cut", rle.substr(0, 5000), "its header gives " + std::to_string(rle.size()) + " bytes, 5000 came"},
      {"headers cut", bmp.substr(0, 30), "cut: 30 bytes, less than a bitmap's headers"},
      {"longer", bmp + "xx", "bytes, " + std::to_string(bmp.size() + 2) + " came"},
      {"another size", wide, "its size 640 x 240 is not the instrument's screen (320 x 240)"},
      {"16 bits a pixel", with(bmp, 28, 16), "damaged: 16 bits a pixel"},
      {"RLE8 at 4 bits", with(bmp, 30, 1), "damaged: 4 bits a pixel, compression 1"},
      {"pixels beyond the end", with(bmp, 10, uint32_t(bmp.size() + 1)), "damaged: its pixels begin at"},
      {"too many colours", with(bmp, 46, 17), "damaged: 17 colours"},
      {"rows missing", short_pixels, "cut: its pixels need"},
  };
  for (const Case& c : cases) {
    ui::ScreenImage im;
    std::string why;
    EXPECT_FALSE(ui::decode_screen_image(c.file, &im, &why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
}

TEST(UiHardcopyView, AnUprightPrintOfTheScreenIsTaken) {
  // 240 x 320: the screen printed in the other layout.
  std::string f = sim::image_file(drawn(), sim::ImageFormat::Bmp);
  put32(&f, 18, 240);
  put32(&f, 22, 320);
  ui::ScreenImage im;
  std::string why;
  ASSERT_TRUE(ui::decode_screen_image(f, &im, &why)) << why;
  EXPECT_EQ(im.width, 240);
  EXPECT_EQ(im.height, 320);
}

}  // namespace
