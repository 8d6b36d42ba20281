// Traces of the sample records on the graticules, and the order in which traces, markers and
// readouts are painted. Every sample of the range shown draws a vertical segment in its
// column from the previous level to its own, so the trace is connected and no peak between
// columns is lost. Channels go from CH4 down to CH1, so CH1 ends on top.
#include <algorithm>

#include "core/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

namespace {

constexpr uint16_t kLayouts = 3;
constexpr uint16_t kMagSteps = 4;
constexpr int kOverviewLimit = 100;   // the overview shows the instrument's eight divisions

// Row of sample v in the main window of the normal view. The program does not clip: samples
// beyond +-125 land outside the frame and the screen edge cuts off what falls off it.
int main_row(int16_t v) {
  return static_cast<int16_t>(Sp[DispType].yc + sBaseY - v * static_cast<int>(VerMag));
}

// Row of sample v in the main window of the magnify view (layout 1 geometry, one pixel a level).
int mag_row(int16_t v) { return static_cast<int16_t>(Sp[MagDispType].yc + sBaseY - v); }

int sub_row(int16_t v) {
  const int c = std::clamp<int>(v, -kOverviewLimit, kOverviewLimit);
  return subYs / 2 + subBY - c;
}

// Number of samples the magnify view draws for the current step: 500 columns at
// Mag1Dot2/2 samples a column, or one sample per two columns at the last step.
int mag_samples() {
  const int w = Mag1Dot2[MagMode] >> 1;
  return w ? Sp[MagDispType].xs * w : Sp[MagDispType].xs / 2;
}

// Draws `cols` columns from x0, `per` samples a column, from the first sample of `rec` on.
template <typename Row>
void draw_columns(const int16_t* rec, int x0, int cols, int per, Row row) {
  int n = 0;
  moveto(x0, row(rec[0]));
  for (int j = 0; j < cols; ++j) {
    for (int k = 0; k < per; ++k, ++n) lineto(x0 + j, row(rec[n]));
    moverel(1, 0);
  }
}

}  // namespace

void disp_wave(uint16_t ch) {
  if (ch >= 4 || DispType >= kLayouts) return;
  setcolor(ChColor[ch]);
  draw_columns(Curve[ch], sBaseX, Sp[DispType].xs, Mgd[DispType], main_row);
}

void disp_wave_sub(uint16_t ch) {
  if (ch >= 4) return;
  setcolor(ChColor[ch]);
  draw_columns(Curve[ch], subBX, subXs, subMgd, sub_row);
}

void disp_mag_wave(uint16_t ch) {
  if (ch >= 4 || MagMode >= kMagSteps) return;
  setcolor(ChColor[ch]);
  // The window is kept inside the record by its movers; held there here as well, so that a
  // stray window can never read beyond the record.
  const int first = std::clamp<int>(MagTop, 0, kRecordPoints - mag_samples());
  const int16_t* rec = Curve[ch] + first;
  const int cols = Sp[MagDispType].xs;
  const int per = Mag1Dot2[MagMode] >> 1;
  if (per > 0) {
    draw_columns(rec, sBaseX, cols, per, mag_row);
    return;
  }
  // Fewer than one sample a column: each sample takes two columns, its segment from the
  // previous level in the first and a point at its own level in the second (a staircase).
  moveto(sBaseX, mag_row(rec[0]));
  for (int j = 0, n = 0; j < cols; j += 2, ++n) {
    const int y = mag_row(rec[n]);
    lineto(sBaseX + j, y);
    moverel(1, 0);
    lineto(sBaseX + j + 1, y);
    moverel(1, 0);
  }
}

// Erases the strip under the main window where the lowest samples of earlier traces may lie.
void clr_wave_outscale() {
  if (DispType >= kLayouts) return;
  const int yb = sBaseY + Sp[DispType].ys;
  setfillstyle(SOLID_FILL, BackColor);
  bar(sBaseX, yb + 1, sBaseX + Sp[DispType].xs + 3, yb + 7);
}

void disp_curve() {
  if (MagType == 0) {
    clr_wave_outscale();
    clr_trig_p();
    clr_gnd_all();
    for (int ch = 3; ch >= 0; --ch) {
      const uint16_t c = static_cast<uint16_t>(ch);
      clr_ch_condition(c);
      if (DispWave[ch] == 1) {
        disp_wave(c);
        disp_gnd(c);
        disp_ch_condition(c);
      }
    }
    disp_div(DispType);
    disp_trig_p();
    disp_trig_level();
    disp_trig_level_mk();
  } else {
    disp_sub_scale();
    for (int ch = 3; ch >= 0; --ch)
      if (DispWave[ch] == 1) disp_wave_sub(static_cast<uint16_t>(ch));
    clr_wave_outscale();
    clr_trig_p();
    clr_gnd_all();
    for (int ch = 3; ch >= 0; --ch) {
      const uint16_t c = static_cast<uint16_t>(ch);
      if (DispWave[ch] == 1) {
        disp_mag_wave(c);
        disp_gnd(c);
        disp_ch_condition(c);
      }
    }
    disp_div(DispType);
    disp_trig_sub();
    disp_trig_level();
    disp_trig_level_mk();
    disp_mag_time_div();
  }
}
