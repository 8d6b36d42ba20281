// The instrument protocol: command lines, reply reception, settings readers, waveform
// transfer and the negotiation of the serial settings.
#pragma once

#include <cstdint>

// ---- Command lines (commands.cpp) ----
void req_tds2024(const char* text);
void req_disp_ch();
void req_wave();
void req_vertical(uint16_t ch);
void req_horizontal_main();
void req_horizontal_all();
void req_trig_ch();
void req_trig_level();
void req_trig_all();
void req_rs232_baud_cr();
void req_rs232_baud_lf();
void req_rs232_baud_crlf();
void req_rs232_baud_lfcr();
void req_sel_ch(uint16_t ch);
void req_rs232_data_ribin();
void req_rs232_speed_19200();
void req_rs232_flow_off();
void req_rs232_parity_non();
void req_rs232_term_cr();
void req_rs232_term_lf();
void req_rs232_term_crlf();
void req_rs232_term_lfcr();

// ---- Reply reception (receivers.cpp) ----
uint16_t rcv_tds_dat();
uint16_t rcv_tds_dat_t();

// ---- Settings readers (settings_readers.cpp) ----
uint16_t read_sel_ch();
uint16_t read_ch_condition(uint16_t ch);
uint16_t read_horizontal();
uint16_t read_trig_ch();
uint16_t read_trig_level();

// ---- Waveform transfer (waveform.cpp) ----
void read_curve();
uint16_t read_wave(uint16_t ch);
void rcv_wave_dat();
void clr_wave_buf(uint16_t ch);

// ---- Serial settings negotiation (negotiation.cpp) ----
uint16_t init_TDS2024();
