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
void req_rs232_flow_ask();
void req_rs232_parity_non();
void req_rs232_term_cr();
void req_rs232_term_lf();
void req_rs232_term_crlf();
void req_rs232_term_lfcr();

// ---- Reply reception (receivers.cpp) ----
uint16_t rcv_tds_dat();
uint16_t rcv_tds_dat_t();
// The timed reception of a negotiation probe's answer: its first character may take a whole
// tick period like the ones after it; with `lf_ends` a line ending in LF counts as well as one
// ending in CR (leading line ends are the rest of an earlier line's and are skipped), and the
// second character of a two-character line end is read away.
uint16_t rcv_probe_dat_t(bool lf_ends);
// Reads away what the receiver holds once a probe has gone out, and when that ends inside a
// line, the rest of that line up to its line end (until a whole tick passes without a
// character): none of it answers the probe.
void read_away_stale_reply();

// ---- Values in the instrument's replies (reply_values.cpp) ----
// The replies carry long keyword headers ("...;SCALE 5.0E-4;POSITION 0.0E0") and numbers of
// the form [-]d.dd E [-]exponent. Any reply text is accepted: nothing here reads past a
// text's zero byte, and no value overflows.

// The value of `keyword`'s first occurrence in `text`: one character (the separator) after
// it. nullptr when the keyword is missing.
const char* find_value(const char* text, const char* keyword);
// The integer at the start of `s` as the standard conversion reads it (blanks, sign,
// digits), held to the int32 range.
int32_t reply_int(const char* s);
// A number with its fraction cut to `frac_digits` digits: value = mant * 10^(exp -
// frac_digits). Integer digits are all kept (held below 10^15), the exponent is held to
// +-9999; a text without "." or "E" is read as the number it shows; no digits give 0.
struct ReplyNumber {
  int64_t mant;
  int32_t exp;
};
ReplyNumber parse_reply_number(const char* s, uint16_t frac_digits);
// Copies `src` into `dst` of `size` bytes up to (not including) `stop` or the zero byte,
// cutting it to size - 1 characters. `stop` 0 copies to the end.
void copy_value_text(char* dst, uint16_t size, const char* src, char stop);

// Conversions of single values into the state's units.
uint16_t probe_from_text(const char* v);        // 10, 1.0E1 -> 10; held to 0..65535
uint32_t vscale_from_text(const char* v);       // V/div -> 10 uV units, truncated
int16_t gndposi_from_text(const char* v);       // divisions -> 1/25 division, truncated
uint16_t coupling_from_text(const char* v);     // DC 0, AC 1, anything else 2
uint16_t switch_from_text(const char* v);       // OFF 0, anything else 1
uint16_t trig_ch_from_text(const char* v);      // CH1-CH4 0-3, EXT 4, EXT5 5, LINE 6, else 7
// The trigger point's sample index from the time base and position texts (1250 = record
// centre; 9999 = far outside the record).
uint16_t trig_point_from(const char* time_scale, const char* main_posi);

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

// ---- Serial settings negotiation (negotiation.cpp) ----
uint16_t init_TDS2024();
