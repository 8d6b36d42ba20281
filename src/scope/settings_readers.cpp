// Not yet built: placeholders so that the program links.
#include "scope/scope.h"

uint16_t read_sel_ch() { return 0; }
uint16_t read_ch_condition(uint16_t) { return 0; }
uint16_t read_horizontal() { return 0; }
uint16_t read_trig_ch() { return 0; }
uint16_t read_trig_level() { return 0; }
