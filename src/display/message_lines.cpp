// Not yet built: placeholders so that the program links.
#include "display/display.h"

void clr_msg0() {}
void clr_msg1() {}
void clr_msg2() {}
void clr_msg3() {}
void clr_msg0d() {}
void clr_msg1d() {}
void clr_msg2d() {}
void clr_msg3d() {}
void disp_msg0(const char*) {}
void disp_msg1(const char*) {}
void disp_msg2(const char*) {}
void disp_msg0c(const char*, uint16_t) {}
void disp_msg1c(const char*, uint16_t) {}
void disp_msg2c(const char*, uint16_t) {}
void disp_msg3c(const char*, uint16_t) {}
