// The command lines sent to the instrument. Every command goes through req_tds2024, which
// shows it on message line 1 (a blank, then the command with its line end) and sends it.
#include <cstdio>

#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"
#include "scope/scope.h"

namespace {

constexpr char LF = '\n';

// The longest command is 20 characters: "RS232:TRAN:TERM CR" and two line-end characters.
void send_with_lf(const char* format) {
  char cmd[21];
  std::snprintf(cmd, sizeof cmd, format, LF);
  req_tds2024(cmd);
}

void send_for_channel(const char* format, uint16_t ch) {
  char cmd[21];
  std::snprintf(cmd, sizeof cmd, format, ch + 1);
  req_tds2024(cmd);
}

}  // namespace

void req_tds2024(const char* text) {
  disp_msg1(" ");
  disp_msg1(text);
  puts_w_com(ComBaseAdr, text);
}

void req_disp_ch() { req_tds2024("SEL?\r"); }
void req_wave() { req_tds2024("CURV?\r"); }
void req_vertical(uint16_t ch) { send_for_channel("CH%d?\r", ch); }
void req_horizontal_main() { req_tds2024("HOR:MAI?\r"); }
void req_horizontal_all() { req_tds2024("HOR?\r"); }
void req_trig_ch() { req_tds2024("TRIG:MAI:EDGE:SOU?\r"); }
void req_trig_level() { req_tds2024("TRIG:MAI:LEV?\r"); }
void req_trig_all() { req_tds2024("TRIG?\r"); }

void req_rs232_baud_cr() { req_tds2024("RS232:BAUD?\r"); }
void req_rs232_baud_lf() { send_with_lf("RS232:BAUD?%c"); }
void req_rs232_baud_crlf() { send_with_lf("RS232:BAUD?\r%c"); }
void req_rs232_baud_lfcr() { send_with_lf("RS232:BAUD?%c\r"); }

void req_sel_ch(uint16_t ch) { send_for_channel("DAT:SOU CH%d\r", ch); }
void req_rs232_data_ribin() { req_tds2024("DAT:ENC RIB\r"); }
void req_rs232_speed_19200() { req_tds2024("RS232:BAUD 19200\r"); }
void req_rs232_flow_off() {
  req_tds2024("RS232:HARDF OFF\r");
  req_tds2024("RS232:SOFTF OFF\r");
}
void req_rs232_flow_ask() { req_tds2024("RS232:HARDF?\r"); }
void req_rs232_parity_non() { req_tds2024("RS232:PAR NON\r"); }

// All four set the instrument's transmit terminator to CR; they differ in the line end the
// command itself is sent with, the one that the negotiation found answered.
void req_rs232_term_cr() { req_tds2024("RS232:TRAN:TERM CR\r"); }
void req_rs232_term_lf() { send_with_lf("RS232:TRAN:TERM CR%c"); }
void req_rs232_term_crlf() { send_with_lf("RS232:TRAN:TERM CR\r%c"); }
void req_rs232_term_lfcr() { send_with_lf("RS232:TRAN:TERM CR%c\r"); }
