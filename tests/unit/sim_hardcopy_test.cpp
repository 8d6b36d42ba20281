// The simulated instrument's hardcopy: its screen drawn from its state and sent over the line
// raw at the line's pace, only to the RS232 port, in the format set; HARDCopy ABOrt ends it,
// a device clear does not; answers of queries meanwhile follow it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/hardcopy.h"
#include "sim/instrument.h"
#include "sim/screen_image.h"
#include "support/sim_pc_end.h"

namespace {

using sim::ImageFormat;
using sim::Scenario;
using sim::ScreenImage;
using testing_sim::Arrival;
using testing_sim::PcEnd;
using testing_sim::kMs;

constexpr uint64_t kS = 1000 * kMs;

// The hardcopy's file as the instrument drew it when the print started.
struct Printed {
  std::string file;
  ScreenImage image;
  int prints = 0;
};
void watch(PcEnd& pc, Printed* p) {
  pc.inst.on_hardcopy([p](const ScreenImage& im, const std::string& f) {
    p->image = im;
    p->file = f;
    ++p->prints;
  });
}

// A print of `format` to the line started, and what came of it in its first `first_ns`.
struct Print {
  explicit Print(const char* format, uint64_t first_ns) : pc(Scenario{}) {
    watch(pc, &p);
    pc.send(std::string("HARDC:FORM ") + format + ";PORT RS232;:HARDC STAR\r");
    got = pc.collect(first_ns);
  }
  PcEnd pc;
  Printed p;
  std::vector<Arrival> got;
};

TEST(SimHardcopy, SendsTheScreenItDrewInTheFormatSetAtTheLinesPace) {
  for (const char* format : {"BMP", "RLE", "rle"}) {
    PcEnd pc(Scenario{});
    Printed p;
    watch(pc, &p);
    pc.send(std::string("HARDC:FORM ") + format + ";PORT RS232;:HARDCOPY STAR\r");
    const std::vector<Arrival> got = pc.collect(30 * kS);
    ASSERT_EQ(p.prints, 1) << format;
    const ImageFormat f = format[0] == 'B' ? ImageFormat::Bmp : ImageFormat::Rle;
    EXPECT_EQ(p.file, sim::image_file(p.image, f)) << format;
    EXPECT_EQ(PcEnd::text(got), p.file) << format;   // raw: no block header, no terminator
    // 10 bits a byte at 19200 baud, without gaps beyond the line's own.
    const double seconds = double(got.back().t - got.front().t) / 1e9;
    EXPECT_NEAR(seconds, double(got.size() - 1) * 10 / 19200, 0.05) << format;
  }
}

TEST(SimHardcopy, TheBitmapIsTheScreensSizeAndTheRunLengthOneIsSmaller) {
  PcEnd pc(Scenario{});
  const ScreenImage im = pc.inst.screen(pc.now);
  const std::string bmp = sim::image_file(im, ImageFormat::Bmp);
  const std::string rle = sim::image_file(im, ImageFormat::Rle);
  // 320 x 240 at 4 bits, its headers and 16 colours: the manual's "about 38 kB".
  EXPECT_EQ(bmp.size(), 14u + 40u + 64u + 320u * 240u / 2u);
  EXPECT_EQ(bmp.compare(0, 2, "BM"), 0);
  EXPECT_EQ(rle.compare(0, 2, "BM"), 0);
  EXPECT_LT(rle.size(), bmp.size() * 3 / 4);
}

TEST(SimHardcopy, DrawsTheDisplayedChannelsInTheirColoursAtTheirLevels) {
  Scenario s;
  for (auto& c : s.channel) c.on = false;
  s.channel[1].on = true;   // CH2, cyan: 2 V of DC at 1 V/div is two divisions up
  s.channel[1].signal = sim::SignalKind::Dc;
  s.channel[1].offset = 2.0;
  s.channel[1].noise = 0;
  s.channel[1].volts_per_div = 1.0;
  s.channel[1].position = 0.0;
  s.trigger_source = sim::TriggerSource::CH2;
  PcEnd pc(s);
  pc.collect(100 * kMs);
  const ScreenImage im = pc.inst.screen(pc.now);
  const sim::Rgb cyan = ScreenImage::palette()[4];
  const sim::Rgb yellow = ScreenImage::palette()[3];
  int cyan_on_row = 0, yellow_pixels = 0;
  for (int y = 0; y < ScreenImage::kHeight; ++y)
    for (int x = 0; x < ScreenImage::kWidth; ++x) {
      if (im.rgb(x, y) == yellow) ++yellow_pixels;
      // The graticule's centre row is 114; two divisions of 25 pixels above it.
      if (y == 114 - 50 && x > 8 && x < 258 && im.rgb(x, y) == cyan) ++cyan_on_row;
    }
  EXPECT_EQ(cyan_on_row, 249);
  EXPECT_EQ(yellow_pixels, 0);   // CH1 is off: no trace, no readout, no marker of it
}

TEST(SimHardcopy, PrintsOnlyToItsRs232PortAndOnlyTheFormatsItDraws) {
  struct Case {
    const char* line;
    int prints;
  } cases[] = {
      {"HARDCOPY:PORT CENTRONICS;FORMAT BMP;:HARDCOPY START", 0},   // to the printer port
      {"HARDCOPY:PORT RS232;FORMAT PCX;:HARDCOPY START", 0},        // not drawn: an error
      {"HARDC:PORT RS232;FORM BMP", 0},                             // set, not started
  };
  for (const Case& c : cases) {
    PcEnd pc(Scenario{});
    Printed p;
    watch(pc, &p);
    EXPECT_EQ(pc.reply_to(std::string(c.line) + "\r", 2 * kS), "") << c.line;
    EXPECT_EQ(p.prints, c.prints) << c.line;
  }
  PcEnd pc(Scenario{});
  pc.reply_to("HARDCOPY:PORT RS232;FORMAT TIFF;:HARDCOPY START\r");
  EXPECT_EQ(pc.reply_to("*ESR?\r"), "16\r");   // an execution error
}

TEST(SimHardcopy, AnswersItsSettings) {
  PcEnd pc(Scenario{});
  EXPECT_EQ(pc.reply_to("HARDC?\r"), ":HARDCOPY:FORMAT EPSON;LAYOUT PORTRAIT;PORT CENTRONICS\r");
  pc.send("HARDC:FORM RLE;PORT RS232;LAY LAN\r");
  EXPECT_EQ(pc.reply_to("HARDCOPY?\r"), ":HARDCOPY:FORMAT RLE;LAYOUT LANDSCAPE;PORT RS232\r");
  EXPECT_EQ(pc.reply_to("HARDCOPY:FORMAT?\r"), ":HARDCOPY:FORMAT RLE\r");
  EXPECT_EQ(pc.reply_to("HARDCOPY:PORT?\r"), ":HARDCOPY:PORT RS232\r");
}

TEST(SimHardcopy, AbortEndsThePrintOnceItsOutputBufferHasGone) {
  Print print("BMP", 2 * kS);
  PcEnd& pc = print.pc;
  const std::vector<Arrival>& got = print.got;
  const std::string& file = print.p.file;
  const size_t before = got.size();
  ASSERT_GT(before, 1000u);
  pc.send("HARDCOPY ABORT\r");
  std::vector<Arrival> rest = pc.collect(3 * kS);
  // What the 20 ms buffer held, and what came while the abort went out (16 characters).
  EXPECT_LT(rest.size(), 120u);
  EXPECT_EQ(PcEnd::text(got) + PcEnd::text(rest), file.substr(0, before + rest.size()));
  // The line is the instrument's own again: the next answer comes whole.
  EXPECT_EQ(pc.reply_to("DAT:SOU?\r"), ":DATA:SOURCE CH1\r");
}

TEST(SimHardcopy, ADeviceClearLetsThePrintGoOnAndAnswersAfterIt) {
  Print print("RLE", 1 * kS);
  PcEnd& pc = print.pc;
  const Printed& p = print.p;
  std::string got = PcEnd::text(print.got);
  pc.send_break();
  pc.send("DAT:SOU?\r");   // answered after the print, as the clear is
  got += PcEnd::text(pc.collect(30 * kS));
  ASSERT_GE(got.size(), p.file.size());
  EXPECT_EQ(got.substr(0, p.file.size()), p.file);
  EXPECT_EQ(got.substr(p.file.size()), std::string("DCL") + '\0' + "\r:DATA:SOURCE CH1\r");
}

TEST(SimHardcopy, AQueryDuringThePrintIsAnsweredAfterIt) {
  Print print("RLE", 1 * kS);
  PcEnd& pc = print.pc;
  const Printed& p = print.p;
  std::string got = PcEnd::text(print.got);
  pc.send("HARDC:PORT?;:HARDCOPY START\r");   // a second start meanwhile is ignored
  got += PcEnd::text(pc.collect(30 * kS));
  EXPECT_EQ(p.prints, 1);
  EXPECT_EQ(got, p.file + ":HARDCOPY:PORT RS232\r");
}

TEST(SimHardcopy, TheScenariosFaultsTouchItWhenInScope) {
  Scenario s;
  s.fault.cut_after = 1000;
  s.fault.scope = sim::kScopeHardcopy;
  PcEnd pc(s);
  EXPECT_EQ(pc.reply_to("DAT:SOU?\r"), ":DATA:SOURCE CH1\r");   // replies are out of scope
  pc.send("HARDC:FORM RLE;PORT RS232;:HARDC STAR\r");
  EXPECT_EQ(pc.collect(30 * kS).size(), 1000u);
}

TEST(SimHardcopy, AViewerThatGoesLeavesAQuietLine) {
  Print print("RLE", 1 * kS);
  PcEnd& pc = print.pc;
  pc.inst.pc_port_closed(pc.now);
  pc.collect(20 * kMs);   // what was on its way already
  EXPECT_EQ(PcEnd::text(pc.collect(2 * kS)), "");
}

}  // namespace
