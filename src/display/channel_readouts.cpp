// Upper half of the readout panel: the title bar, the version line, each shown channel's volts
// per division and the probe / coupling / bandwidth-limit / invert table.
#include <cstdio>
#include <initializer_list>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "display/readout_format.h"

namespace {

// Rows of the settings table: heading and the values 15 pixels below it.
constexpr int16_t kProbeRow = 136, kCouplingRow = 167, kBwLimitRow = 198, kInvertRow = 229;
constexpr int16_t kValueOffset = 15;

// Factors 1, 10, 100 and 1000 pick entries 0 to 3; anything else gets entry 4, including the 0
// that set_ch_disp stores for a channel just switched on.
const char* probe_label(uint16_t probe) {
  switch (probe) {
    case 1:
      return ProbeAttenuation[0];
    case 10:
      return ProbeAttenuation[1];
    case 100:
      return ProbeAttenuation[2];
    case 1000:
      return ProbeAttenuation[3];
    default:
      return ProbeAttenuation[4];
  }
}

}  // namespace

void disp_program_ver() {
  setcolor(TtlColor);
  outtextxy(Ttl0Xd, 24, " v2.00  Vomo.");
}

void disp_ttl_condition() {
  setfillstyle(SOLID_FILL, TtlColor);
  bar(Ttl0Xd - 1, 8, Ttl0Xd + kPanelWidth, 23);
  setcolor(BackColor);
  outtextxy(Ttl0Xd, 8, "--- TDS2024 ---");
  // With the switch at 0 only the title bar is drawn, as start_up does for its first screen.
  if (DispSwChDat == 0) return;
  setcolor(TtlColor);
  outtextxy(Ttl0Xd, kProbeRow, "Probe");
  outtextxy(Ttl0Xd, kCouplingRow, "Coupling");
  outtextxy(Ttl0Xd, kBwLimitRow, "BW Limit");
  outtextxy(Ttl0Xd, kInvertRow, "Invert");
}

void disp_ch_dat() {
  // The index is signed so that the countdown can end at -1.
  for (int ch = 3; ch >= 0; --ch)
    if (DispWave[ch] == 1) disp_ch_condition(static_cast<uint16_t>(ch));
}

void disp_ch_condition(uint16_t ch) {
  clr_ch_condition(ch);
  char text[24];
  format_volts_div(text, sizeof text, ch, VScale[ch]);
  // outtext advances the current position, so " /div" follows the value directly, whatever its
  // width, in its own colour.
  moveto(Ttl0Xd, TtlYd[ch]);
  setcolor(ChColor[ch]);
  outtext(text);
  setcolor(TtlColor);
  outtext(" /div");
  if (DispSwChDat == 0) return;

  setcolor(ChColor[ch]);
  const int16_t x = TtlXd[ch];
  outtextxy(x, kProbeRow + kValueOffset, probe_label(Probe[ch]));
  outtextxy(x, kCouplingRow + kValueOffset, table_label(CouplingType, Coupling[ch]));
  outtextxy(x, kBwLimitRow + kValueOffset, table_label(Switch, Bandwidth[ch]));
  outtextxy(x, kInvertRow + kValueOffset, table_label(Switch, Invert[ch]));
}

// Clears the channel's table cells whatever DispSwChDat says; ch must be 0 to 3, as it is not
// checked.
void clr_ch_condition(uint16_t ch) {
  setfillstyle(SOLID_FILL, BackColor);
  bar(Ttl0Xd, TtlYd[ch], Ttl0Xd + kPanelWidth, TtlYd[ch] + kRowErase);
  for (int16_t row : {kProbeRow, kCouplingRow, kBwLimitRow, kInvertRow}) {
    const int16_t y = static_cast<int16_t>(row + kValueOffset);
    // The probe cell, for example, covers rows 151 to 166 and stops just above the "Coupling"
    // heading at 167.
    bar(TtlXd[ch], y, TtlXd[ch] + 24, y + kRowErase);
  }
}

// Takes the headings too, down to the last value row (229 + 15 + 15 = 259); disp_ttl_condition
// draws them again.
void clr_all_ch_dat() {
  setfillstyle(SOLID_FILL, BackColor);
  bar(Ttl0Xd, kProbeRow, Ttl0Xd + kPanelWidth, 259);
}
