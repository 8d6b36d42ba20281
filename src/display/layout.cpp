// Screen layouts and view modes: the viewer's initial state, the layout and magnification
// switches, which channels are shown, and the two redraw sequences that the command loop
// runs after every change (the whole screen, or only the windows of the magnify view).
#include <cstring>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

namespace {

constexpr uint16_t kLayouts = 3;
constexpr uint16_t kMagSteps = 4;

void set_text(char* dst, size_t size, const char* text) {
  std::strncpy(dst, text, size - 1);
  dst[size - 1] = '\0';
}

}  // namespace

void init_scale() {
  DispType = 0;
  MagType = 0;
  VerMag = 1;
  TimMag = 10;
  cal_xpos_dot();

  TrigPoint = 1250;
  TrigCH = 7;
  set_text(TimeScale, sizeof TimeScale, "0.0E0");
  set_text(MainPosi, sizeof MainPosi, "0.0E0");
  set_text(TrigLevel, sizeof TrigLevel, "0.0E0");

  MagMode = 0;
  MagTop = 0;
  set_MagMode(0);

  static const int16_t kGround[4] = {-75, -25, 25, 75};
  for (int ch = 0; ch < 4; ++ch) {
    Probe[ch] = 10;
    VScale[ch] = 1000;
    GndPosi[ch] = kGround[ch];
    Coupling[ch] = 0;
    Bandwidth[ch] = 0;
    Invert[ch] = 0;
    DispWave[ch] = 0;
    TdsDispCH[ch] = 0;
  }

  DispSwTrig = 1;
  DispSwChDat = 1;
  DispSwMainPosi = 0;
  TrigPosi = 0;

  for (uint16_t ch = 0; ch < 4; ++ch) clr_wave_buf(ch);
}

// The readout panel stands right of the main window; its columns and rows follow from there.
void cal_xpos_dot() {
  const uint16_t layout = DispType < kLayouts ? DispType : 0;
  Ttl0Xd = static_cast<int16_t>(Sp[layout].xs + sBaseX + 5);
  for (int k = 0; k < 4; ++k) {
    TtlXd[k] = static_cast<int16_t>(Ttl0Xd + 32 * k);
    TtlYd[k] = static_cast<int16_t>(56 + 16 * k);
  }
}

void set_DispType(uint16_t ptn) {
  static const uint16_t kVerMag[kLayouts] = {1, 1, 2};
  static const uint16_t kTimMag[kLayouts] = {10, 5, 5};
  if (ptn < kLayouts) {
    VerMag = kVerMag[ptn];
    TimMag = kTimMag[ptn];
  }
  cal_xpos_dot();
}

// Fits the magnify window to the length of the current step: it keeps its first sample
// unless it would run past the record's end, and step 0 always shows the whole record.
void set_MagMode(uint16_t md) {
  if (md >= kMagSteps || MagMode >= kMagSteps) return;
  const uint16_t n = static_cast<uint16_t>(Mag1Dot2[MagMode] * Sp[MagDispType].xs) >> 1;
  if (md == 0) {
    MagTop = 0;
    MagEnd = static_cast<int16_t>(n);
  } else if (static_cast<uint16_t>(static_cast<uint16_t>(MagTop) + n) <= kRecordPoints) {
    MagEnd = static_cast<int16_t>(MagTop + n);
  } else {
    MagTop = static_cast<int16_t>(kRecordPoints - n);
    MagEnd = kRecordPoints;
  }
}

// Toggles whether the viewer shows channel ch. A channel switched on has its settings marked
// as not read until they are read again; its readout shows that at once, its trace at the
// next redraw.
void set_ch_disp(uint16_t ch) {
  if (ch >= 4) return;
  if (DispWave[ch] == 0) {
    DispWave[ch] = 1;
    Probe[ch] = 0;
    VScale[ch] = 0;
    Coupling[ch] = 3;
    Bandwidth[ch] = 2;
    Invert[ch] = 2;
    disp_ch_condition(ch);
  } else {
    DispWave[ch] = 0;
    clr_ch_condition(ch);
  }
}

// Switches off every channel that the instrument does not display.
void check_ch_disp() {
  for (uint16_t ch = 0; ch < 4; ++ch) {
    if (TdsDispCH[ch] == 0) {
      DispWave[ch] = 1;
      set_ch_disp(ch);
    }
  }
}

// Shows exactly the channels that the instrument displays.
void copy_ch_disp() {
  for (uint16_t ch = 0; ch < 4; ++ch) {
    DispWave[ch] = TdsDispCH[ch] == 0 ? 1 : 0;
    set_ch_disp(ch);
  }
}

void clear_screen() {
  setfillstyle(SOLID_FILL, BackColor);
  bar(0, 0, 639, 479);
}

// Empties the four message buffers, then erases the four lines on the screen.
void clr_msg_all() {
  clr_msg0();
  clr_msg1();
  clr_msg2();
  clr_msg3();
  clr_msg0d();
  clr_msg1d();
  clr_msg2d();
  clr_msg3d();
}

void re_disp_screen() {
  clr_msg_all();
  disp_main_scale(DispType);
  disp_ttl_condition();
  disp_time_div();
  disp_triger_time();
  disp_curve();
}

// Repaints the overview and main windows of the magnify view for a moved or resized magnify
// window; messages, ground markers and the channel readouts stay as they are.
void re_mag_disp() {
  disp_sub_scale();
  for (int ch = 3; ch >= 0; --ch)
    if (DispWave[ch] == 1) disp_wave_sub(static_cast<uint16_t>(ch));
  clr_wave_outscale();
  disp_main_scale(DispType);
  for (int ch = 3; ch >= 0; --ch)
    if (DispWave[ch] == 1) disp_mag_wave(static_cast<uint16_t>(ch));
  disp_div(DispType);
  clr_trig_p();
  disp_trig_sub();
  disp_trig_level_mk();
  disp_mag_time_div();
}
