// Readout texts and the trigger level in sample levels, in integer arithmetic only. The
// instrument writes its settings as a mantissa with one digit before the point and one or two
// after it, "E" and a decimal exponent (2.5E-3, -2.50E-6); some firmware sends more mantissa
// digits (7.5002E-3), which are cut to the two after the point that the readouts show.
#include "display/readout_format.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int16_t kExpLimit = 9999;

size_t bounded_len(const char* text) { return text ? strnlen(text, kSettingTextMax) : 0; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int16_t clamp16(int32_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// A number passed to the formatter as a 16-bit int, wrapping as such a value does.
int16_t as_int16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The setting text as stored, at most kSettingTextMax characters.
void copy_stored(char* out, size_t n, const char* text) {
  snprintf(out, n, "%.*s", static_cast<int>(bounded_len(text)), text ? text : "");
}

// The setting text with its first decimal point taken out.
void copy_without_point(char* out, size_t n, const char* text) {
  char buf[kSettingTextMax + 1];
  size_t len = bounded_len(text);
  size_t j = 0;
  bool point_seen = false;
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '.' && !point_seen) {
      point_seen = true;
      continue;
    }
    buf[j++] = text[i];
  }
  buf[j] = '\0';
  snprintf(out, n, "%s", buf);
}

// Seconds per division as s x 10^e with s of two digits (0 to 99), from TimeScale.
bool read_time_scale(const char* time_scale, int16_t* s, int16_t* e) {
  SciValue v;
  if (!parse_sci_value(time_scale, &v) || v.digits < 0) return false;
  *s = static_cast<int16_t>(v.digits / 10);
  *e = static_cast<int16_t>(v.exp + 1);
  return true;
}

// ---- Time per division: rows for e = -10 to 0 ----

enum class TimeNumbers { kSplit, kPlain, kTens };  // s / 10 and s mod 10; s; 10 x s

constexpr int16_t kTimeFirstExp = -10;
constexpr int kTimeRows = 11;
constexpr TimeNumbers kTimeNumbers[kTimeRows] = {
    TimeNumbers::kSplit, TimeNumbers::kPlain, TimeNumbers::kTens,   // nS
    TimeNumbers::kSplit, TimeNumbers::kPlain, TimeNumbers::kTens,   // uS
    TimeNumbers::kSplit, TimeNumbers::kPlain, TimeNumbers::kTens,   // mS
    TimeNumbers::kSplit, TimeNumbers::kPlain};                      // S
constexpr const char* kTimeDivFormats[kTimeRows] = {
    "   %1d.%1dnS", "   %3dnS", "   %3dnS", "   %1d.%1duS", "   %3duS", "   %3duS",
    "   %1d.%1dmS", "   %3dmS", "   %3dmS", "    %1d.%1dS", "    %3dS"};
constexpr const char* kMagTimeDivFormats[kTimeRows] = {
    "%2d.%1dnS", "%4dnS", "%4dnS", "%2d.%1duS", "%4duS", "%4duS",
    "%2d.%1dmS", "%4dmS", "%4dmS", "%3d.%1dS",  " %4dS"};

void format_time_row(char* out, size_t n, const char* const* formats, int16_t s, int16_t e,
                     const char* time_scale) {
  int row = e - kTimeFirstExp;
  if (row < 0 || row >= kTimeRows) return copy_stored(out, n, time_scale);
  const char* fmt = formats[row];
  switch (kTimeNumbers[row]) {
    case TimeNumbers::kSplit:
      snprintf(out, n, fmt, s / 10, s % 10);
      break;
    case TimeNumbers::kPlain:
      snprintf(out, n, fmt, s);
      break;
    case TimeNumbers::kTens:
      snprintf(out, n, fmt, 10 * s);
      break;
  }
}

// ---- Signed values T x 10^e: trigger position and trigger level ----

struct SignedRow {
  int16_t e;
  int16_t d;              // 1: T alone; 100 or 10: T / d and |T| mod d
  const char* positive;   // format for T of 0 or more
  const char* negative;   // format for negative T
};

constexpr SignedRow kTrigPosRows[] = {
    {-12, 1, "   %3dpS", "  %4dpS"},        {-11, 100, "  %1d.%02dnS", " %2d.%02dnS"},
    {-10, 10, "  %2d.%1dnS", " %3d.%1dnS"}, {-9, 1, "   %3dnS", "  %4dnS"},
    {-8, 100, "  %1d.%02duS", " %2d.%02duS"}, {-7, 10, "  %2d.%1duS", " %3d.%1duS"},
    {-6, 1, "   %3duS", "  %4duS"},         {-5, 100, "  %1d.%02dmS", " %2d.%02dmS"},
    {-4, 10, "  %2d.%1dmS", " %3d.%1dmS"},  {-3, 1, "   %3dmS", "  %4dmS"},
    {-2, 100, "   %1d.%02dS", "  %2d.%02dS"}, {-1, 10, "   %2d.%1dS", "  %3d.%1dS"},
    {0, 1, "    %3dS", "   %4dS"},
};

constexpr SignedRow kTrigLevelRows[] = {
    {-7, 10, " %2d.%1duV", "%3d.%1duV"},  {-6, 1, "  %3duV", " %4duV"},
    {-5, 100, " %1d.%02dmV", "%2d.%02dmV"}, {-4, 10, " %2d.%1dmV", "%3d.%1dmV"},
    {-3, 1, "  %3dmV", " %4dmV"},         {-2, 100, "  %1d.%02dV", " %2d.%02dV"},
    {-1, 10, "  %2d.%1dV", " %3d.%1dV"},  {0, 1, "   %3dV", "  %4dV"},
};

template <size_t N>
void format_signed(char* out, size_t n, const SignedRow (&rows)[N], const char* text) {
  SciValue v;
  if (parse_sci_value(text, &v)) {
    int16_t t = v.digits;
    // A zero keeps the exponent as written; the other values carry three digits.
    int16_t e = t == 0 ? static_cast<int16_t>(v.exp + 2) : v.exp;
    for (size_t r = 0; r < N; ++r) {
      const SignedRow& row = rows[r];
      if (row.e != e) continue;
      if (t < 0 && t / row.d == 0) {
        // -0.5E-3 as -0.50mS would lose its sign with the integer part; it takes the
        // three-digit form one row down (-500uS).
        t = static_cast<int16_t>(t * 10);
        --e;
        r = static_cast<size_t>(-1);
        continue;
      }
      const char* fmt = t < 0 ? row.negative : row.positive;
      int magnitude = t < 0 ? -t : t;
      if (row.d == 1)
        snprintf(out, n, fmt, t);
      else
        snprintf(out, n, fmt, t / row.d, magnitude % row.d);
      return;
    }
  }
  copy_without_point(out, n, text);
}

}  // namespace

bool parse_sci_value(const char* text, SciValue* out) {
  const size_t len = bounded_len(text);
  size_t i = 0;
  while (i < len && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < len && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

  // The mantissa's first three significant digits, value = m x 10^scale: a digit cut before
  // the point raises the scale, each digit taken after it (or a leading zero there) lowers
  // it. The point may be missing ("5E-4"), or the exponent ("0.0005"), as some instruments
  // write them, but not both.
  int32_t m = 0;
  int32_t scale = 0;
  int significant = 0;
  size_t digits = 0;
  const size_t first = i;
  for (; i < len && is_digit(text[i]); ++i, ++digits) {
    const int d = text[i] - '0';
    if (m == 0 && d == 0) continue;
    if (significant < 3) {
      m = m * 10 + d;
      ++significant;
    } else {
      ++scale;
    }
  }
  const size_t before_point = digits;
  const bool point = i < len && text[i] == '.';
  if (point) {
    for (++i; i < len && is_digit(text[i]); ++i, ++digits) {
      const int d = text[i] - '0';
      if (significant >= 3) continue;
      if (m == 0 && d == 0) {
        --scale;
        continue;
      }
      m = m * 10 + d;
      ++significant;
      --scale;
    }
  }
  if (digits == 0) return false;

  int32_t e = 0;
  const bool has_exp = i < len && text[i] == 'E';
  if (has_exp) {
    ++i;
    bool exp_negative = false;
    if (i < len && (text[i] == '-' || text[i] == '+')) exp_negative = text[i++] == '-';
    size_t exp_digits = 0;
    for (; i < len && is_digit(text[i]); ++i, ++exp_digits)
      if (e < kExpLimit) e = e * 10 + (text[i] - '0');
    if (exp_digits == 0) return false;
    if (e > kExpLimit) e = kExpLimit;
    if (exp_negative) e = -e;
  } else if (!point ||
             (i < len && text[i] != '\r' && text[i] != '\n' && text[i] != ' ' && text[i] != ';')) {
    return false;   // a bare integer, or a number without exponent that does not end there
  }

  // A zero keeps the exponent as written (less two, as for d.dd); the other values carry
  // three digits, except 0.d, which the readouts take as the two digits d0 (0.5E-3 is
  // 50 x 10^-5 and shows as 0.50mS): the one leading-zero form that reading gets right.
  int32_t exp = e - 2;
  if (has_exp && point && before_point == 1 && digits == 2 && text[first] == '0' && m != 0) {
    out->digits = static_cast<int16_t>(negative ? -10 * m : 10 * m);
    out->exp = static_cast<int16_t>(e - 2);
    return true;
  }
  if (m != 0) {
    exp = e + scale;
    while (m < 100) {
      m *= 10;
      --exp;
    }
  }
  out->digits = static_cast<int16_t>(negative ? -m : m);
  out->exp = static_cast<int16_t>(exp);
  return true;
}

void format_volts_div(char* out, size_t n, uint16_t ch, uint32_t v) {
  const int16_t num = as_int16(ch + 1u);
  if (v == 0)
    snprintf(out, n, "CH%d   -- V", num);
  else if (v < 1000)
    snprintf(out, n, "CH%d %1d.%02dmV", num, as_int16(v / 100), as_int16(v % 100));
  else if (v < 10000)
    snprintf(out, n, "CH%d %2d.%1dmV", num, as_int16(v / 100), as_int16(v % 100 / 10));
  else if (v < 100000)
    snprintf(out, n, "CH%d  %3dmV", num, as_int16(v / 100));
  else if (v < 1000000)
    snprintf(out, n, "CH%d  %1d.%02dV", num, as_int16(v / 100000), as_int16(v % 100000 / 1000));
  else if (v < 10000000)
    snprintf(out, n, "CH%d  %2d.%1dV", num, as_int16(v / 100000), as_int16(v % 100000 / 10000));
  else
    snprintf(out, n, "CH%d  %4dV", num, as_int16(v / 100000));
}

void format_time_div(char* out, size_t n, const char* time_scale) {
  int16_t s, e;
  if (!read_time_scale(time_scale, &s, &e)) return copy_stored(out, n, time_scale);
  format_time_row(out, n, kTimeDivFormats, s, e, time_scale);
}

void format_mag_time_div(char* out, size_t n, const char* time_scale, uint16_t mag_mode) {
  int16_t s, e;
  if (!read_time_scale(time_scale, &s, &e) || mag_mode > 3)
    return copy_stored(out, n, time_scale);
  // Divide by 1, 2.5, 5 or 10.
  if (mag_mode == 1) s = static_cast<int16_t>(4 * s);
  if (mag_mode == 2) s = static_cast<int16_t>(2 * s);
  if (mag_mode != 0) --e;
  format_time_row(out, n, kMagTimeDivFormats, s, e, time_scale);
}

void format_trig_pos(char* out, size_t n, const char* main_posi) {
  format_signed(out, n, kTrigPosRows, main_posi);
}

void format_trig_level(char* out, size_t n, const char* trig_level) {
  format_signed(out, n, kTrigLevelRows, trig_level);
}

LevelOffset trig_level_offset(const char* trig_level, uint32_t vscale) {
  constexpr LevelOffset kNoMarker = {false, 0};
  SciValue v;
  // One level is vscale / 25 units: under 25 there is no whole unit to divide by.
  if (vscale < 25 || !parse_sci_value(trig_level, &v)) return kNoMarker;
  if (v.digits == 0) return {true, 0};

  // The level is tr x 10^te volts with three digits in tr; under 1 mV gets no marker.
  int32_t tr = v.digits;
  int32_t te = v.exp;
  if (te < -5) return kNoMarker;

  // Volts per sample level as tdr x 10^tde, tdr at most three digits, trailing zeros gone.
  int32_t tdr = static_cast<int32_t>(vscale / 25);
  int32_t tde = -5;
  while (tdr > 999) {
    tdr /= 10;
    ++tde;
  }
  while (tdr % 10 == 0) {
    tdr /= 10;
    ++tde;
  }

  // A level that would not fit 32 bits lies thousands of divisions off the screen.
  const LevelOffset beyond = {true, static_cast<int16_t>(tr > 0 ? INT16_MAX : INT16_MIN)};
  while (te > tde + 3) {
    if (tr > INT32_MAX / 10 || tr < -(INT32_MAX / 10)) return beyond;
    tr *= 10;
    --te;
  }
  int32_t gr = tr / tdr;
  for (int32_t ge = te - tde; ge != 0; ge += ge > 0 ? -1 : 1) {
    if (ge > 0) {
      if (gr > INT32_MAX / 10 || gr < -(INT32_MAX / 10)) return beyond;
      gr *= 10;
    } else {
      gr /= 10;
    }
  }
  return {true, clamp16(gr)};
}
