// Not yet built: placeholders so that the program links.
#include "display/display.h"

void disp_time_div() {}
void clr_time_div() {}
void disp_triger_time() {}
void clr_triger_pos() {}
void disp_trig_level() {}
void clr_trig_level() {}
void disp_mag_time_div() {}
void clr_mag_time_div() {}
