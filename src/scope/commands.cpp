// Not yet built: placeholders so that the program links.
#include "scope/scope.h"

void req_tds2024(const char*) {}
void req_disp_ch() {}
void req_wave() {}
void req_vertical(uint16_t) {}
void req_horizontal_main() {}
void req_horizontal_all() {}
void req_trig_ch() {}
void req_trig_level() {}
void req_trig_all() {}
void req_rs232_baud_cr() {}
void req_rs232_baud_lf() {}
void req_rs232_baud_crlf() {}
void req_rs232_baud_lfcr() {}
void req_sel_ch(uint16_t) {}
void req_rs232_data_ribin() {}
void req_rs232_speed_19200() {}
void req_rs232_flow_off() {}
void req_rs232_parity_non() {}
void req_rs232_term_cr() {}
void req_rs232_term_lf() {}
void req_rs232_term_crlf() {}
void req_rs232_term_lfcr() {}
