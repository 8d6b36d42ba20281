// The key command table and loop: every key runs one action, ESC ends the loop.
#include <cstdio>

#include "core/core.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"
#include "scope/scope.h"

void (*AfterWaveformRead)(uint16_t channels) = nullptr;
bool ChannelReadTakesTimeBase = false;

namespace {

constexpr uint16_t kEsc = 0x1B;

void do_nothing() {}

void magnify_more() {
  if (MagType != 0 && MagMode < 3) {
    MagMode = static_cast<uint16_t>(MagMode + 1);
    set_MagMode(MagMode);
    re_mag_disp();
  }
}

void magnify_less() {
  if (MagType != 0 && MagMode > 0) {
    MagMode = static_cast<uint16_t>(MagMode - 1);
    set_MagMode(MagMode);
    re_mag_disp();
  }
}

// The channels read_curve has just read: those still shown after it.
uint16_t shown_channels() {
  uint16_t mask = 0;
  for (uint16_t ch = 0; ch < 4; ++ch)
    if (DispWave[ch] == 1) mask = static_cast<uint16_t>(mask | (1u << ch));
  return mask;
}

void after_read(uint16_t channels) {
  if (AfterWaveformRead && channels != 0) AfterWaveformRead(channels);
}

void take_instrument_channels() {
  read_sel_ch();
  copy_ch_disp();
  read_curve();
  re_disp_screen();
  after_read(shown_channels());
}

// Keys 5 to 8: read one channel, or say for two seconds that the instrument does not show it.
void read_one_channel(uint16_t n) {
  DispWave[n] = 1;
  read_sel_ch();
  if (TdsDispCH[n] != 0) {
    read_wave(n);
    read_ch_condition(n);
    if (ChannelReadTakesTimeBase) {
      read_horizontal();
      read_trig_ch();
      read_trig_level();
    }
    re_disp_screen();
    after_read(static_cast<uint16_t>(1u << n));
  } else {
    char text[40];
    std::snprintf(text, sizeof text, " !!! CH%d is OFF !!! ( TDS 2024 )", n + 1);
    disp_msg0c(text, ErrColor);
    wait55ms(36);
    clr_msg_all();
  }
}

// A readout switch: on shows the readout, off erases it.
void toggle(uint16_t& sw, void (*show)(), void (*erase)()) {
  if (sw == 0) {
    sw = 1;
    show();
  } else {
    sw = 0;
    erase();
  }
}

void toggle_trigger_position() { toggle(DispSwMainPosi, disp_triger_time, clr_triger_pos); }

void next_colour_scheme() {
  ColorMode = ColorMode == 1 ? 2 : 1;
  set_color(ColorMode);
}

void next_layout() {
  if (MagType == 1) {
    MagType = 0;
    DispType = 0;
  } else {
    DispType = static_cast<uint16_t>(DispType + 1);
    if (DispType > 2) DispType = 0;
  }
  set_DispType(DispType);
  clear_screen();
  re_disp_screen();
}

void toggle_magnify_view() {
  if (MagType == 0) {
    MagType = 1;
    DispType = 1;
    set_DispType(1);
    DispSwMainPosi = 1;
  } else {
    MagType = 0;
  }
  clear_screen();
  re_disp_screen();
}

void toggle_settings_table() {
  toggle(DispSwChDat, [] { disp_ttl_condition(); disp_ch_dat(); }, clr_all_ch_dat);
}

void toggle_trigger_level() { toggle(DispSwTrig, disp_trig_level, clr_trig_level); }

void read_again() {
  read_sel_ch();
  read_curve();
  re_disp_screen();
  after_read(shown_channels());
}

void redraw() {
  clear_screen();
  re_disp_screen();
}

}  // namespace

void mag_window_left(int16_t s) {
  if (MagTop > s) {
    MagTop = static_cast<int16_t>(MagTop - s);
    MagEnd = static_cast<int16_t>(MagEnd - s);
  } else {
    MagEnd = static_cast<int16_t>(MagEnd - MagTop);
    MagTop = 0;
  }
  re_mag_disp();
}

void mag_window_right(int16_t s) {
  if (MagEnd + s < kRecordPoints) {
    MagTop = static_cast<int16_t>(MagTop + s);
    MagEnd = static_cast<int16_t>(MagEnd + s);
  } else {
    int16_t d = static_cast<int16_t>(kRecordPoints - MagEnd);
    MagTop = static_cast<int16_t>(MagTop + d);
    MagEnd = static_cast<int16_t>(MagEnd + d);
  }
  re_mag_disp();
}

void mag_window_left_1() {
  if (MagTop > 0) {
    MagTop = static_cast<int16_t>(MagTop - 1);
    MagEnd = static_cast<int16_t>(MagEnd - 1);
    re_mag_disp();
  }
}

void mag_window_right_1() {
  if (MagEnd < kRecordPoints) {
    MagTop = static_cast<int16_t>(MagTop + 1);
    MagEnd = static_cast<int16_t>(MagEnd + 1);
    re_mag_disp();
  }
}

const Command CommandTable[kCommandCount] = {
    {kEsc, do_nothing},
    {'+', magnify_more},
    {'-', magnify_less},
    {'0', take_instrument_channels},
    {'1', [] { set_ch_disp(0); }},
    {'2', [] { set_ch_disp(1); }},
    {'3', [] { set_ch_disp(2); }},
    {'4', [] { set_ch_disp(3); }},
    {'5', [] { read_one_channel(0); }},
    {'6', [] { read_one_channel(1); }},
    {'7', [] { read_one_channel(2); }},
    {'8', [] { read_one_channel(3); }},
    {'9', do_nothing},
    {'A', toggle_trigger_position},
    {'a', toggle_trigger_position},
    {'C', next_colour_scheme},
    {'c', next_colour_scheme},
    {'D', next_layout},
    {'d', next_layout},
    {'M', toggle_magnify_view},
    {'m', toggle_magnify_view},
    {'S', toggle_settings_table},
    {'s', toggle_settings_table},
    {'T', toggle_trigger_level},
    {'t', toggle_trigger_level},
    {'W', read_again},
    {'w', read_again},
    {'X', do_nothing},
    {'x', do_nothing},
    {'Z', redraw},
    {'z', redraw},
    {0x3B00, do_nothing},                       // F1
    {0x4B00, [] { mag_window_left(250); }},     // Left
    {0x4D00, [] { mag_window_right(250); }},    // Right
    {0x7300, mag_window_left_1},                // Ctrl+Left
    {0x7400, mag_window_right_1},               // Ctrl+Right
    {0x9B00, [] { mag_window_left(10); }},      // Alt+Left
    {0x9D00, [] { mag_window_right(10); }},     // Alt+Right
};

bool run_command(uint16_t key) {
  for (const Command& c : CommandTable) {
    if (c.key == key) {
      c.action();
      return true;
    }
  }
  return false;
}

void command_loop() {
  uint16_t key = 0;
  do {
    if (kbhit()) {
      key = getkey();
      run_command(key);
    }
  } while (key != kEsc);
}
