// The host's views over the system's picture: reference traces kept across reads and drawn
// dimmed under what the system drew, XY as a closed figure, math refused across reads, and
// the view keys taken only among keys the program does not use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/graphics.h"
#include "formats/frequency_csv.h"
#include "host/key_script.h"
#include "state/viewer_state.h"
#include "support/virtual_pc.h"
#include "ui/host_keys.h"
#include "ui/plot.h"
#include "ui/rgb_canvas.h"
#include "ui/views.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kN = 2500;

records::ChannelRecord record_of(unsigned ch, std::vector<int16_t> levels, double volts_per_div) {
  records::ChannelRecord r;
  r.channel = ch;
  r.vscale = uint32_t(std::lround(volts_per_div * 100000));
  r.position = "0";
  r.time_scale = "5.0E-4";
  r.main_posi = "0.0E0";
  r.levels = std::move(levels);
  return r;
}

std::vector<int16_t> flat(int16_t level) { return std::vector<int16_t>(kN, level); }

// The normal view of layout 0 as the system draws it, before any trace.
class ViewsOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    init_scale();
    set_color(1);
    clear_screen();
    disp_main_scale(0);
  }
  ui::RgbCanvas compose() {
    ui::RgbCanvas c(pc::Framebuffer::kWidth, pc::Framebuffer::kHeight);
    c.put_picture(pc.fb());
    views.draw(c, pc.fb());
    return c;
  }
  void read(uint16_t channels, const std::vector<const records::ChannelRecord*>& recs) {
    std::array<const records::ChannelRecord*, 4> a{};
    for (size_t i = 0; i < recs.size(); ++i) a[i] = recs[i];
    views.on_read(channels, a);
  }
  uint32_t rgb(int index) { return ui::palette_rgb(pc.fb(), index); }
  testing_pc::VirtualPc pc;
  ui::Views views;
};

TEST_F(ViewsOnScreen, AReferenceSurvivesANewReadDimmedUnderTheLiveTraces) {
  DispWave[0] = 1;
  const records::ChannelRecord held = record_of(0, flat(40), 1.0);
  read(1, {&held});
  views.hold_references();
  const records::ChannelRecord next = record_of(0, flat(-50), 1.0);
  read(1, {&next});
  ASSERT_TRUE(views.references()[0]);
  EXPECT_EQ(views.references()[0]->record.levels, held.levels);

  // The system's own trace over part of the reference's row.
  setcolor(ChColor[0]);
  line(100, 93, 120, 93);
  const ui::RgbCanvas c = compose();
  const uint32_t dim = ui::mix_rgb(rgb(ChColor[0]), rgb(PlaneColor));
  EXPECT_NE(dim, rgb(ChColor[0]));
  int dimmed = 0;
  for (int x = 12; x <= 261; ++x) dimmed += c.at(x, 93) == dim;
  EXPECT_GE(dimmed, 200);                       // the row at level 40, 133 - 40
  EXPECT_EQ(c.at(110, 93), rgb(ChColor[0]));   // under the live trace
  EXPECT_EQ(c.at(37, 93), rgb(ScaleColor2));   // and under the grid dots
  EXPECT_EQ(c.at(150, 183), rgb(PlaneColor));  // nothing of the new read: the system draws it

  views.clear_references();
  const ui::RgbCanvas cleared = compose();
  for (int x = 12; x <= 261; ++x) ASSERT_NE(cleared.at(x, 93), dim) << x;
}

TEST_F(ViewsOnScreen, XyOfTwoSinesNinetyDegreesApartIsAClosedFigure) {
  std::vector<int16_t> x(kN), y(kN);
  for (size_t i = 0; i < kN; ++i) {
    const double p = 2 * kPi * double(i) / 500;   // five periods
    x[i] = int16_t(std::lround(75 * std::cos(p)));
    y[i] = int16_t(std::lround(75 * std::sin(p)));
  }
  const records::ChannelRecord a = record_of(0, x, 1.0), b = record_of(1, y, 0.5);
  read(3, {&a, &b});
  views.next_view();
  views.next_view();
  ASSERT_EQ(views.kind(), ui::ViewKind::kXy);
  const ui::RgbCanvas c = compose();
  const uint32_t trace = rgb(ChColor[1]);
  // 3 divisions of 40 pixels about the square's centre (216, 216): every direction meets the
  // ring, and nothing lies inside it or outside.
  for (int deg = 0; deg < 360; deg += 3) {
    bool met = false;
    for (int r = 115; r <= 125 && !met; ++r) {
      const int px = 216 + int(std::lround(r * std::cos(deg * kPi / 180)));
      const int py = 216 - int(std::lround(r * std::sin(deg * kPi / 180)));
      for (int d = 0; d < 9 && !met; ++d) met = c.at(px + d % 3 - 1, py + d / 3 - 1) == trace;
    }
    EXPECT_TRUE(met) << deg << " degrees";
  }
  for (int py = 16; py <= 416; ++py)
    for (int px = 16; px <= 416; ++px)
      if (c.at(px, py) == trace) {
        const double r = std::hypot(px - 216, py - 216);
        ASSERT_GT(r, 115) << px << "," << py;
        ASSERT_LT(r, 125) << px << "," << py;
      }
}

TEST_F(ViewsOnScreen, MathAndXyRefuseChannelsOfDifferentReads) {
  const records::ChannelRecord a = record_of(0, flat(10), 1.0), b = record_of(1, flat(20), 1.0);
  read(1, {&a});
  read(2, {nullptr, &b});
  views.next_math();   // A+B
  const records::MathTrace* m = views.math();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "CH1+CH2");
  EXPECT_TRUE(m->values.empty());
  EXPECT_EQ(m->why_not, "CH1 and CH2 from different reads");
  EXPECT_EQ(views.xy().why_not, "CH1 and CH2 from different reads");
  read(3, {&a, &b});
  ASSERT_EQ(views.math()->values.size(), kN);
  EXPECT_DOUBLE_EQ(views.math()->values[0], 1.2);   // 10 and 20 levels at 1 V/div
}

TEST_F(ViewsOnScreen, TheMathTraceIsMeasuredLikeAChannel) {
  std::vector<int16_t> up(kN), down(kN);
  for (size_t i = 0; i < kN; ++i) {
    up[i] = int16_t(std::lround(50 * std::sin(2 * kPi * double(i) / 250)));   // 2 V peak, 2 kHz
    down[i] = int16_t(-up[i] / 2);                                             // at 2 V/div
  }
  const records::ChannelRecord a = record_of(0, up, 1.0), b = record_of(1, down, 2.0);
  read(3, {&a, &b});
  views.next_math();   // A+B: the two cancel
  ASSERT_TRUE(views.math_measurements());
  EXPECT_NEAR(*views.math_measurements()->vpp_v, 0.0, 0.17);
  views.next_math();   // A-B: twice A
  const records::Measurements* m = views.math_measurements();
  EXPECT_NEAR(*m->vpp_v, 8.0, 0.1);
  EXPECT_NEAR(*m->rms_v, 4.0 / std::sqrt(2.0), 0.05);
  EXPECT_NEAR(*m->frequency_hz, 2000.0, 1.0);
}

TEST_F(ViewsOnScreen, SpectrumViewSavesItsCsvAndOnlyThere) {
  std::vector<int16_t> s(kN);
  for (size_t i = 0; i < kN; ++i) s[i] = int16_t(std::lround(50 * std::sin(2 * kPi * i / 250.0)));
  const records::ChannelRecord r = record_of(0, s, 1.0);
  read(1, {&r});
  std::string source;
  EXPECT_FALSE(views.spectrum_to_save(&source));
  views.next_view();
  ASSERT_EQ(views.kind(), ui::ViewKind::kSpectrum);
  EXPECT_EQ(views.describe(), "spectrum of CH1, flat-top window, dBV");
  const records::Spectrum* spectrum = views.spectrum_to_save(&source);
  ASSERT_TRUE(spectrum);
  const std::string csv = formats::spectrum_csv_text(*spectrum, source);
  EXPECT_NE(csv.find("# source,CH1\n"), std::string::npos);
  EXPECT_NE(csv.find("# peak_frequency_hz,2000\n"), std::string::npos);   // 10 periods in 5 ms
  EXPECT_NE(csv.find("\nfrequency_hz,vrms_v,dbv\n"), std::string::npos);
  // The picture above the message lines is the view's; the message lines stay the system's.
  const ui::RgbCanvas c = compose();
  EXPECT_EQ(c.at(300, 100), rgb(PlaneColor));   // right of the system's panel: the plot
  disp_msg0c(" message", ErrColor);
  const ui::RgbCanvas with_message = compose();
  for (int y = ui::kViewRows; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(with_message.at(x, y), pc.fb().rgb_at(x, y));
}

TEST(ViewKeys, OnlyKeysTheProgramHasNoUseFor) {
  // Every key of the command table, A of the Retry/Abort prompt, and the letters that
  // scripts and tests press as keys the program ignores (X is the hardcopy's).
  const std::string program = "+-0123456789AaCcDdMmSsTtWwZzFf\x1b";
  for (char c : program) {
    ui::HostKey k;
    EXPECT_FALSE(ui::host_key_of_char(c, &k)) << c;
  }
  // R (the prompt's Retry), Y and K: the instrument's keys, which the program has before its
  // command loop (the script and the session give them to it there).
  for (char c : std::string("RrYyKk")) {
    ui::HostKey k;
    ASSERT_TRUE(ui::host_key_of_char(c, &k)) << c;
    EXPECT_TRUE(ui::is_instrument_key(k)) << c;
  }
  struct {
    const char* token;
    ui::HostKey key;
  } cases[] = {{"v", ui::HostKey::kView},    {"N", ui::HostKey::kMath},
               {"p", ui::HostKey::kSources}, {"h", ui::HostKey::kWindow},
               {"U", ui::HostKey::kUnits},   {"i", ui::HostKey::kZoomIn},
               {"O", ui::HostKey::kZoomOut}, {"g", ui::HostKey::kKeepRef},
               {"E", ui::HostKey::kEraseRefs}, {"b", ui::HostKey::kOwnWaveforms},
               {"x", ui::HostKey::kHardcopy}};
  for (const auto& c : cases) {
    std::string why;
    const auto tokens = host::parse_key_script(c.token, &why);
    ASSERT_TRUE(tokens) << why;
    EXPECT_EQ((*tokens)[0].kind, host::KeyToken::Kind::kHost) << c.token;
    EXPECT_EQ((*tokens)[0].host, c.key) << c.token;
  }
}

}  // namespace
