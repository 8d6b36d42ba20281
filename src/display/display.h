// Everything drawn on the screen: layouts, colours and view modes, graticule, traces,
// markers, readouts and message lines. All drawing goes through graphics.h.
#pragma once

#include <cstdint>

// ---- Layout, colours and view modes (layout.cpp, colours.cpp) ----
void set_color(uint16_t cm);
void set_palette_std();
void set_palette_1();
void set_palette_2();
void set_palette_3();
void init_scale();
void cal_xpos_dot();
void set_DispType(uint16_t ptn);
void set_MagMode(uint16_t md);
void set_ch_disp(uint16_t ch);
void check_ch_disp();
void copy_ch_disp();
void clear_screen();
void clr_msg_all();
void re_disp_screen();
void re_mag_disp();

// ---- Graticule (graticule.cpp) ----
void disp_main_scale(uint16_t m);
void disp_div(uint16_t m);
void disp_sub_scale();

// ---- Traces (traces.cpp) ----
void disp_curve();
void disp_wave(uint16_t ch);
void disp_wave_sub(uint16_t ch);
void disp_mag_wave(uint16_t ch);
void clr_wave_outscale();

// ---- Ground and trigger markers (markers.cpp) ----
void disp_gnd(uint16_t ch);
void disp_gnd_normal(int16_t x, int16_t y);
void disp_gnd_over_lo(int16_t x, int16_t y);
void disp_gnd_over_hi(int16_t x, int16_t y);
void clr_gnd_all();
void disp_trig_p();
void disp_trig_sub();
void disp_trig_mark(int16_t x, int16_t y);
void disp_trig_out_l();
void disp_trig_out_r();
void clr_trig_p();
void disp_trig_level_mk();
void disp_trig_normal(int16_t x, int16_t y);
void disp_trig_over_lo(int16_t x, int16_t y);
void disp_trig_over_hi(int16_t x, int16_t y);

// The readout panel is 120 pixels wide. A text row's erase covers the row's own 16 pixel
// rows (y to y + 15): reaching one row further, as a y + 16 bottom would, bites the top of
// the glyphs in the row below, which may have been drawn first.
constexpr int16_t kPanelWidth = 120;
constexpr int16_t kRowErase = 15;

// ---- Channel readouts (channel_readouts.cpp) ----
void disp_program_ver();
void disp_ttl_condition();
void disp_ch_dat();
void disp_ch_condition(uint16_t ch);
void clr_ch_condition(uint16_t ch);
void clr_all_ch_dat();

// ---- Time base and trigger readouts (time_readouts.cpp) ----
void disp_time_div();
void clr_time_div();
void disp_triger_time();
void clr_triger_pos();
void disp_trig_level();
void clr_trig_level();
void disp_mag_time_div();
void clr_mag_time_div();

// ---- Message lines (message_lines.cpp) ----
void clr_msg0();
void clr_msg1();
void clr_msg2();
void clr_msg3();
void clr_msg0d();
void clr_msg1d();
void clr_msg2d();
void clr_msg3d();
void disp_msg0(const char* str);
void disp_msg1(const char* str);
void disp_msg2(const char* str);
void disp_msg0c(const char* str, uint16_t color);
void disp_msg1c(const char* str, uint16_t color);
void disp_msg2c(const char* str, uint16_t color);
void disp_msg3c(const char* str, uint16_t color);
