// Not yet built: placeholders so that the program links.
#include "link/link.h"

int16_t com_set(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
void out_rs232_break(uint16_t) {}
void set_com_speed(uint16_t, uint16_t) {}
void set_com_parity(uint16_t, uint16_t) {}
int16_t putc_w_com(uint16_t, uint16_t) { return 0; }
int16_t puts_w_com(uint16_t, const char*) { return 0; }
int16_t getc_w_com(uint16_t, uint16_t) { return 0; }
void clr_com_rxbuf() {}
