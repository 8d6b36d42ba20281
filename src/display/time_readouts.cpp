// Readouts of the horizontal and trigger settings: time per division, trigger position and
// trigger source with its level in the readout panel, and the magnification with the
// magnified time per division under the graticule. Each is a label in the title colour
// followed by its value; the texts come from readout_format.
#include <cstdio>

#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "display/readout_format.h"

namespace {

constexpr int16_t kTimeDivRow = 24, kTrigPosRow = 40, kTrigLevelRow = 120;
constexpr int16_t kMagX = 280, kMagY = 268, kMagTimeX = 400;

void erase(int left, int top, int right, int bottom) {
  setfillstyle(SOLID_FILL, BackColor);
  bar(left, top, right, bottom);
}

void erase_panel_row(int16_t y) { erase(Ttl0Xd, y, Ttl0Xd + kPanelWidth, y + kRowErase); }

// Label in the title colour at (x, y), then the value in the value colour right after it.
void draw_label_value(int16_t x, int16_t y, const char* label, const char* value) {
  setcolor(TtlColor);
  moveto(x, y);
  outtext(label);
  setcolor(ValColor);
  outtext(value);
}

}  // namespace

void clr_time_div() { erase_panel_row(kTimeDivRow); }
void clr_triger_pos() { erase_panel_row(kTrigPosRow); }
void clr_trig_level() { erase_panel_row(kTrigLevelRow); }
// Down to row 284: in layout 2 the graticule runs under the readout, and that row of it is
// erased with the readout.
void clr_mag_time_div() { erase(kMagX, kMagY, 630, 284); }

void disp_time_div() {
  clr_time_div();
  char value[16];
  format_time_div(value, sizeof value, TimeScale);
  draw_label_value(Ttl0Xd, kTimeDivRow, "TimeDiv", value);
}

void disp_triger_time() {
  clr_triger_pos();
  // A trigger point at or beyond the record's end is always worth showing.
  if (DispSwMainPosi == 0 && TrigPoint < 2500) return;
  char value[16];
  format_trig_pos(value, sizeof value, MainPosi);
  draw_label_value(Ttl0Xd, kTrigPosRow, "TrigPos", value);
}

void disp_trig_level() {
  clr_trig_level();
  if (DispSwTrig == 0) return;
  const uint16_t src = TrigCH < 8 ? TrigCH : 7;
  setcolor(TtlColor);
  moveto(Ttl0Xd, kTrigLevelRow);
  outtext("Trig");
  char text[16];
  snprintf(text, sizeof text, " %s", table_label(TrigSource, src));
  setcolor(TrigColor[src]);
  outtext(text);
  if (src > 5) return;   // the AC line and an unknown source have no level
  format_trig_level(text, sizeof text, TrigLevel);
  setcolor(ValColor);
  outtext(text);
}

void disp_mag_time_div() {
  clr_mag_time_div();
  draw_label_value(kMagX, kMagY, "Magnify: ", table_label(DispMagR, MagMode));
  char value[16];
  format_mag_time_div(value, sizeof value, TimeScale, MagMode);
  draw_label_value(kMagTimeX, kMagY, "TimeDiv ", value);
}
