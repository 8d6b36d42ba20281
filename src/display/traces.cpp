// Not yet built: placeholders so that the program links.
#include "display/display.h"

void disp_curve() {}
void disp_wave(uint16_t) {}
void disp_wave_sub(uint16_t) {}
void disp_mag_wave(uint16_t) {}
void clr_wave_outscale() {}
