// Not yet built: placeholders so that the program links.
#include "link/link.h"

void wait55ms(uint16_t) {}
void sync55ms() {}
void wait10ms(uint16_t) {}
void wait1ms(uint16_t) {}
void wait100us(uint16_t) {}
