// Not yet built: placeholders so that the program links.
#include "display/display.h"

void disp_main_scale(uint16_t) {}
void disp_div(uint16_t) {}
void disp_sub_scale() {}
