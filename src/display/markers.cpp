// Not yet built: placeholders so that the program links.
#include "display/display.h"

void disp_gnd(uint16_t) {}
void disp_gnd_normal(int16_t, int16_t) {}
void disp_gnd_over_lo(int16_t, int16_t) {}
void disp_gnd_over_hi(int16_t, int16_t) {}
void clr_gnd_all() {}
void disp_trig_p() {}
void disp_trig_sub() {}
void disp_trig_mark(int16_t, int16_t) {}
void disp_trig_out_l() {}
void disp_trig_out_r() {}
void clr_trig_p() {}
void disp_trig_level_mk() {}
void disp_trig_normal(int16_t, int16_t) {}
void disp_trig_over_lo(int16_t, int16_t) {}
void disp_trig_over_hi(int16_t, int16_t) {}
