// Not yet built: placeholders so that the program links.
#include "scope/scope.h"

void read_curve() {}
uint16_t read_wave(uint16_t) { return 0; }
void rcv_wave_dat() {}
void clr_wave_buf(uint16_t) {}
