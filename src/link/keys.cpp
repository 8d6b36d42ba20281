// Not yet built: placeholders so that the program links.
#include "link/link.h"

uint16_t getkey() { return 0; }
uint16_t wait_any_key() { return 0; }
