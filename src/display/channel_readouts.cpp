// Not yet built: placeholders so that the program links.
#include "display/display.h"

void disp_program_ver() {}
void disp_ttl_condition() {}
void disp_ch_dat() {}
void disp_ch_condition(uint16_t) {}
void clr_ch_condition(uint16_t) {}
void clr_all_ch_dat() {}
