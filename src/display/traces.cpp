// Traces of the sample records on the graticules, and the order in which traces, markers and
// readouts are painted. Every sample of the range shown draws a vertical segment in its
// column from the previous level to its own, so the trace is connected and no peak between
// columns is lost. Channels go from CH4 down to CH1, so CH1 ends on top.
#include <algorithm>
#include <cstdint>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

namespace {

constexpr uint16_t kLayouts = 3;
constexpr uint16_t kMagSteps = 4;
constexpr int kOverviewLimit = 100;   // the overview shows the instrument's eight divisions

// Where a window puts a sample: row = base - scale x v, with v first limited to lo..hi,
// and the row taken as a signed 16-bit value as the program's arithmetic gives it.
struct Rows {
  int base, scale, lo, hi;
  int64_t unwrapped(int v) const { return base - int64_t{scale} * std::clamp(v, lo, hi); }
  int at(int v) const { return static_cast<int16_t>(unwrapped(v)); }
};

// The main window of the normal view. The program does not clip: samples beyond +-125 land
// outside the frame and the screen edge cuts off what falls off it.
Rows main_rows() { return {Sp[DispType].yc + sBaseY, VerMag, INT16_MIN, INT16_MAX}; }

// The main window of the magnify view (layout 1 geometry, one pixel a level).
Rows mag_rows() { return {Sp[MagDispType].yc + sBaseY, 1, INT16_MIN, INT16_MAX}; }

// The overview window: the instrument's eight divisions, levels beyond them on its edges.
Rows sub_rows() { return {subYs / 2 + subBY, 1, -kOverviewLimit, kOverviewLimit}; }

// Number of samples the magnify view draws for the current step: 500 columns at
// Mag1Dot2/2 samples a column, or one sample per two columns at the last step.
int mag_samples() {
  const int w = Mag1Dot2[MagMode] >> 1;
  return w ? Sp[MagDispType].xs * w : Sp[MagDispType].xs / 2;
}

// Draws one vertical run in each of the columns x0 to x0 + cols - 1, handed to the screen a
// batch at a time: fill(j0, n, top, bottom) gives the runs of columns j0 to j0 + n - 1.
template <typename Fill>
void draw_runs(int x0, int cols, Fill fill) {
  constexpr int kBatch = 640;
  int top[kBatch], bottom[kBatch];
  for (int j0 = 0; j0 < cols; j0 += kBatch) {
    const int n = std::min(kBatch, cols - j0);
    fill(j0, n, top, bottom);
    vlines(x0 + j0, top, bottom, n);
  }
}

// Each sample's segment runs in its column from the previous level to its own, so together
// a column's segments cover one unbroken run of rows, from the lowest to the highest row
// they touch. `rec` points at the first sample of the first column, `from` is the level
// its first segment starts from.

// The runs from the row of every level: right for any mapping of levels to rows.
void runs_by_rows(const int16_t* rec, int n, int per, int from, const Rows rows, int* top,
                  int* bottom) {
  for (int j = 0; j < n; ++j, rec += per) {
    int t = rows.at(from), b = t;
    for (int k = 0; k < per; ++k) {
      t = std::min(t, rows.at(rec[k]));
      b = std::max(b, rows.at(rec[k]));
    }
    top[j] = t;
    bottom[j] = b;
    from = rec[per - 1];
  }
}

// The runs from each column's lowest and highest level: right while the rows fall as the
// levels rise. Per is the samples a column, known at compile time so that the walk over a
// column's samples unrolls.
template <int Per>
void runs_by_levels(const int16_t* rec, int n, int from, const Rows rows, int* top,
                    int* bottom) {
  for (int j = 0; j < n; ++j, rec += Per) {
    int lo = from, hi = from;
    for (int k = 0; k < Per; ++k) {
      lo = std::min<int>(lo, rec[k]);
      hi = std::max<int>(hi, rec[k]);
    }
    top[j] = rows.at(hi);
    bottom[j] = rows.at(lo);
    from = rec[Per - 1];
  }
}

// Draws `cols` columns from x0, `per` samples a column, from the first sample of `rec` on,
// each column's run as one line (lines are solid, the only style the display sets). The
// current position ends where the walk sample by sample leaves it.
void draw_columns(const int16_t* rec, int x0, int cols, int per, const Rows rows) {
  const int first = rec[0];
  if (per <= 0 || cols <= 0) return moveto(x0 + cols, rows.at(first));
  const int samples = cols * per;
  int16_t least = rec[0], most = rec[0];
  for (int i = 0; i < samples; ++i) {
    const int16_t v = rec[i];
    least = v < least ? v : least;
    most = v > most ? v : most;
  }
  // Rows fall as levels rise unless they wrap around the 16-bit range within the record.
  const bool falling = rows.unwrapped(least) <= INT16_MAX && rows.unwrapped(most) >= INT16_MIN;
  draw_runs(x0, cols, [&](int j0, int n, int* top, int* bottom) {
    const int16_t* r = rec + j0 * per;
    const int from = j0 ? r[-1] : first;
    if (falling && per == 10) return runs_by_levels<10>(r, n, from, rows, top, bottom);
    if (falling && per == 5) return runs_by_levels<5>(r, n, from, rows, top, bottom);
    if (falling && per == 2) return runs_by_levels<2>(r, n, from, rows, top, bottom);
    if (falling && per == 1) return runs_by_levels<1>(r, n, from, rows, top, bottom);
    runs_by_rows(r, n, per, from, rows, top, bottom);
  });
  moveto(x0 + cols, rows.at(rec[samples - 1]));
}

}  // namespace

void disp_wave(uint16_t ch) {
  if (ch >= 4 || DispType >= kLayouts) return;
  setcolor(ChColor[ch]);
  draw_columns(Curve[ch], sBaseX, Sp[DispType].xs, Mgd[DispType], main_rows());
}

void disp_wave_sub(uint16_t ch) {
  if (ch >= 4) return;
  setcolor(ChColor[ch]);
  draw_columns(Curve[ch], subBX, subXs, subMgd, sub_rows());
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
    draw_columns(rec, sBaseX, cols, per, mag_rows());
    return;
  }
  // Fewer than one sample a column: each sample takes two columns, its segment from the
  // previous level in the first and a point at its own level in the second (a staircase).
  // Column 2i holds sample i's segment from the previous level, column 2i + 1 a point at
  // its level.
  const Rows rows = mag_rows();
  const int drawn = (cols + 1) / 2 * 2;   // batches of whole pairs: n is even
  draw_runs(sBaseX, drawn, [&](int j0, int n, int* top, int* bottom) {
    for (int i = 0; i < n; i += 2) {
      const int k = (j0 + i) / 2;
      const int y = rows.at(rec[k]);
      const int from = k ? rows.at(rec[k - 1]) : y;
      top[i] = std::min(from, y);
      bottom[i] = std::max(from, y);
      top[i + 1] = bottom[i + 1] = y;
    }
  });
  moveto(sBaseX + drawn, rows.at(rec[drawn > 0 ? drawn / 2 - 1 : 0]));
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
