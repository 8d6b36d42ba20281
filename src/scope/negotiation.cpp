// Not yet built: placeholders so that the program links.
#include "scope/scope.h"

uint16_t init_TDS2024() { return 0; }
