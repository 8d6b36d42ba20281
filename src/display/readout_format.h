// Text of the readouts and the trigger level in sample levels, worked out from the settings
// as the instrument wrote them. Pure functions: no drawing, no global state, so that every
// format can be checked on its own. Every text is written with a bounded snprintf into the
// caller's buffer (out, n) and always ends with a zero byte when n is at least 1.
#pragma once

#include <cstddef>
#include <cstdint>

// A setting text (TimeScale, MainPosi, TrigLevel) holds at most this many characters; the
// readers below never look further, even when no zero byte ends the text there.
constexpr size_t kSettingTextMax = 9;

// A number in the instrument's notation: optional blanks, optional sign, digits, ".", digits,
// "E", optional sign, digits; anything after the exponent (the reply's CR) is ignored. The
// point or the exponent may be missing ("5E-4", "0.0005"), as some instruments write them,
// but not both.
// Only the first three significant digits count, as the readouts show no more.
// value = digits x 10^exp. A nonzero value has three significant digits (100 to 999 in
// magnitude), except a mantissa 0.d, which has the two digits d0 (0.5E-3: 50 x 10^-5), as
// the readouts' digit arithmetic takes it; zero has digits 0 and exp = (the exponent
// written) - 2. The exponent is limited to +-9999, far outside every readout table.
struct SciValue {
  int16_t digits;
  int16_t exp;
};

// False (and *out untouched) when the text is not such a number.
bool parse_sci_value(const char* text, SciValue* out);

// Volts per division of channel ch (0 to 3) from VScale v: "CH1 9.99mV", "CH2  1.00V", ...
void format_volts_div(char* out, size_t n, uint16_t ch, uint32_t v);

// Value of the time per division readout from TimeScale: "   2.5mS", "    0.0S", ...;
// the text itself when it is outside the table or not a number.
void format_time_div(char* out, size_t n, const char* time_scale);

// Value of the trigger position readout from MainPosi: " -2.50uS", "      0S", ...;
// the text without its first "." when it is outside the table or not a number.
void format_trig_pos(char* out, size_t n, const char* main_posi);

// Value of the trigger level readout from TrigLevel: "  1.20V", "-32.0mV", ...;
// the text without its first "." when it is outside the table or not a number.
void format_trig_level(char* out, size_t n, const char* trig_level);

// Magnified time per division for magnification step mag_mode (0 to 3 = x1, x2.5, x5, x10)
// from TimeScale: " 2.5mS", "1000uS", ...; TimeScale itself when outside the table.
void format_mag_time_div(char* out, size_t n, const char* time_scale, uint16_t mag_mode);

// The trigger level in sample levels above the channel's ground, for a channel of VScale
// vscale (units of 10 uV per division, 25 levels a division).
struct LevelOffset {
  bool marker;     // false: no marker (text not a number, level under 1 mV, scale under 25)
  int16_t levels;  // offset in sample levels, limited to the 16-bit range
};
LevelOffset trig_level_offset(const char* trig_level, uint32_t vscale);

// Entry `code` of a label table; a code beyond the table gives its last entry, the
// placeholder, so that no code can read past the table.
template <size_t N, size_t W>
const char* table_label(const char (&table)[N][W], uint16_t code) {
  return table[code < N ? code : N - 1];
}
