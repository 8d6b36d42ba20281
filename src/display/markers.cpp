// Ground, trigger-point and trigger-level markers around and on the main window, each with
// outward-pointing variants for a position beyond the window. Shapes are tables of pixel runs
// relative to an anchor, drawn with line() one row at a time.
#include <cstdio>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "display/readout_format.h"

namespace {

// One row of a shape: the pixels from dx0 to dx1 (both included) in row dy.
struct Run {
  int8_t dy, dx0, dx1;
};

template <size_t N>
void draw_runs(int16_t x, int16_t y, const Run (&runs)[N]) {
  for (const Run& r : runs) line(x + r.dx0, y + r.dy, x + r.dx1, y + r.dy);
}

// ---- ground markers, tip or bar end at x ----
constexpr Run kGndNormal[] = {{-2, -2, -2}, {-1, -2, -1}, {0, -3, 0}, {1, -2, -1}, {2, -2, -2}};
constexpr Run kGndOverLo[] = {{-5, -2, -2}, {-4, -2, -2}, {-3, -4, 0},
                              {-2, -3, -1}, {-1, -2, -2}, {0, -5, 0}};
constexpr Run kGndOverHi[] = {{0, -5, 0}, {1, -2, -2}, {2, -3, -1},
                              {3, -4, 0}, {4, -2, -2}, {5, -2, -2}};

// ---- trigger-point markers in the top margin ----
constexpr Run kTrigMark[] = {{-6, 0, 0}, {-5, 0, 0}, {-4, -3, 3}, {-3, -2, 2}, {-2, -1, 1},
                             {-1, 0, 0}};
constexpr Run kTrigOutL[] = {{-7, 3, 3}, {-6, 2, 3}, {-5, 1, 3}, {-4, 0, 5},
                             {-3, 1, 3}, {-2, 2, 3}, {-1, 3, 3}};
constexpr Run kTrigOutR[] = {{-7, -3, -3}, {-6, -3, -2}, {-5, -3, -1}, {-4, -5, 0},
                             {-3, -3, -1}, {-2, -3, -2}, {-1, -3, -3}};

// ---- trigger-level markers at the right frame: shape, then halo ----
constexpr Run kTrigNormal[] = {{-3, -3, -3}, {-2, -4, -3}, {-1, -5, -3}, {0, -6, 0},
                               {1, -5, -3},  {2, -4, -3},  {3, -3, -3}};
constexpr Run kTrigNormalHalo[] = {{-3, -4, -4}, {-3, -2, -2}, {-2, -5, -5}, {-2, -2, -2},
                                   {-1, -6, -6}, {-1, -2, 0},  {1, -6, -6},  {1, -2, 0},
                                   {2, -5, -5},  {2, -2, -2},  {3, -4, -4},  {3, -2, -2}};
constexpr Run kTrigOverHi[] = {{0, -3, -3}, {1, -4, -2}, {2, -5, -1},
                               {3, -6, 0},  {4, -3, -3}, {5, -3, -3}};
constexpr Run kTrigOverHiHalo[] = {{0, -4, -4}, {0, -2, -2}, {1, -5, -5}, {1, -1, -1},
                                   {2, -6, -6}, {2, 0, 0},   {4, -6, -4}, {4, -2, 0},
                                   {5, -4, -4}, {5, -2, -2}};
constexpr Run kTrigOverLo[] = {{-5, -3, -3}, {-4, -3, -3}, {-3, -6, 0},
                               {-2, -5, -1}, {-1, -4, -2}, {0, -3, -3}};
constexpr Run kTrigOverLoHalo[] = {{-5, -4, -4}, {-5, -2, -2}, {-4, -6, -4}, {-4, -2, 0},
                                   {-2, -6, -6}, {-2, 0, 0},   {-1, -5, -5}, {-1, -1, -1},
                                   {0, -4, -4},  {0, -2, -2}};

template <size_t N, size_t M>
void draw_haloed(int16_t x, int16_t y, const Run (&shape)[N], const Run (&halo)[M]) {
  draw_runs(x, y, shape);
  setcolor(PlaneColor);
  draw_runs(x, y, halo);
}

// The screen row of a sample level in the main window, as the traces map it.
int16_t level_row(int32_t level) {
  return static_cast<int16_t>(Sp[DispType].yc + sBaseY - level * VerMag);
}

int16_t right_frame() { return static_cast<int16_t>(Sp[DispType].xs + sBaseX); }

int16_t clamp16(int32_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

}  // namespace

// ---- ground ----

void disp_gnd_normal(int16_t x, int16_t y) { draw_runs(x, y, kGndNormal); }
void disp_gnd_over_lo(int16_t x, int16_t y) { draw_runs(x, y, kGndOverLo); }
void disp_gnd_over_hi(int16_t x, int16_t y) { draw_runs(x, y, kGndOverHi); }

void disp_gnd(uint16_t ch) {
  setcolor(ChColor[ch]);
  const int16_t g = GndPosi[ch];
  const int16_t x = static_cast<int16_t>(sBaseX - 1);   // the normal arrow's tip, left of the frame
  int16_t ref;
  if (g <= -128) {
    ref = static_cast<int16_t>(sBaseY + Sp[DispType].ys);
    disp_gnd_over_lo(x, ref);
  } else if (g >= 127) {
    ref = sBaseY;
    disp_gnd_over_hi(x, ref);
  } else {
    ref = level_row(g);
    disp_gnd_normal(x, ref);
  }
  // The channel number stands in the eight rows above the marker, never above the screen.
  char label[8];
  snprintf(label, sizeof label, "%d", ch + 1);
  if (ref < 8) ref = 8;
  outtextxy(ch == 3 ? 1 : 0, ref - 8, label);
}

void clr_gnd_all() {
  setfillstyle(SOLID_FILL, BackColor);
  bar(0, 0, sBaseX - 1, Sp[DispType].ys + sBaseY + 11);
}

// ---- trigger point ----

void disp_trig_mark(int16_t x, int16_t y) {
  setcolor(TrgColor);
  draw_runs(x, y, kTrigMark);
}

void disp_trig_out_l() {
  setcolor(TrgColor);
  draw_runs(sBaseX, sBaseY, kTrigOutL);
}

void disp_trig_out_r() {
  setcolor(TrgColor);
  draw_runs(right_frame(), sBaseY, kTrigOutR);
}

void clr_trig_p() {
  setfillstyle(SOLID_FILL, BackColor);
  bar(0, 0, Sp[DispType].xs + sBaseX + 3, sBaseY - 1);
}

void disp_trig_p() {
  if (TrigPoint > 2500) return disp_trig_out_l();
  if (TimMag == 0) return;   // no layout chosen yet
  disp_trig_mark(static_cast<int16_t>(sBaseX + TrigPoint / TimMag), sBaseY);
}

void disp_trig_sub() {
  const uint16_t top = static_cast<uint16_t>(MagTop);
  const uint16_t end = static_cast<uint16_t>(MagEnd);
  if (TrigPoint > 2500 || TrigPoint < top) return disp_trig_out_l();
  if (TrigPoint > end) return disp_trig_out_r();
  const uint16_t col = static_cast<uint16_t>(static_cast<uint16_t>((TrigPoint - top) * 2) /
                                             Mag1Dot2[MagMode & 3]);
  disp_trig_mark(static_cast<int16_t>(sBaseX + col), sBaseY);
}

// ---- trigger level ----

void disp_trig_normal(int16_t x, int16_t y) { draw_haloed(x, y, kTrigNormal, kTrigNormalHalo); }
void disp_trig_over_hi(int16_t x, int16_t y) { draw_haloed(x, y, kTrigOverHi, kTrigOverHiHalo); }
void disp_trig_over_lo(int16_t x, int16_t y) { draw_haloed(x, y, kTrigOverLo, kTrigOverLoHalo); }

void disp_trig_level_mk() {
  if (DispSwTrig == 0 || TrigCH > 3 || DispWave[TrigCH] == 0) return;
  const LevelOffset off = trig_level_offset(TrigLevel, VScale[TrigCH]);
  if (!off.marker) return;
  TrigPosi = clamp16(int32_t(GndPosi[TrigCH]) + off.levels);

  setcolor(ChColor[TrigCH]);
  const int16_t x = right_frame();
  if (TrigPosi >= 127)
    disp_trig_over_hi(x, static_cast<int16_t>(sBaseY + 1));
  else if (TrigPosi <= -128)
    disp_trig_over_lo(x, static_cast<int16_t>(sBaseY + Sp[DispType].ys - 1));
  else
    disp_trig_normal(x, level_row(TrigPosi));
}
