// Not yet built: placeholders so that the program links.
#include "scope/scope.h"

uint16_t rcv_tds_dat() { return 0; }
uint16_t rcv_tds_dat_t() { return 0; }
