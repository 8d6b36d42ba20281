// Not yet built: placeholders so that the program links.
#include "display/display.h"

void set_color(uint16_t) {}
void set_palette_std() {}
void set_palette_1() {}
void set_palette_2() {}
void set_palette_3() {}
void init_scale() {}
void cal_xpos_dot() {}
void set_DispType(uint16_t) {}
void set_MagMode(uint16_t) {}
void set_ch_disp(uint16_t) {}
void check_ch_disp() {}
void copy_ch_disp() {}
void clear_screen() {}
void clr_msg_all() {}
void re_disp_screen() {}
void re_mag_disp() {}
