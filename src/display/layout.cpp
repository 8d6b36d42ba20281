// Not yet built: placeholders so that the program links.
#include "core/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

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
void clear_screen() {
  setfillstyle(SOLID_FILL, BackColor);
  bar(0, 0, 639, 479);
}
// Empties the four message buffers, then erases the four lines on the screen.
void clr_msg_all() {
  clr_msg0();
  clr_msg1();
  clr_msg2();
  clr_msg3();
  clr_msg0d();
  clr_msg1d();
  clr_msg2d();
  clr_msg3d();
}
void re_disp_screen() {}
void re_mag_disp() {}
