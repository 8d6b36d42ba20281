// Keyword search and number conversion over the instrument's reply texts. A reply can hold
// anything: every reading stops at the text's zero byte, every number is held within its
// type, and every loop is bounded by the digits it has to handle.
#include <cstring>

#include "scope/scope.h"

namespace {

constexpr int64_t kMantHold = 100000000000000;   // integer digits kept below 10^15
constexpr int32_t kExpHold = 9999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The character k places on, or 0 when the text ends before it.
char char_at(const char* s, int k) {
  for (int i = 0; i < k; ++i)
    if (s[i] == '\0') return '\0';
  return s[k];
}

// v * 10^k, truncated toward zero, held to -limit..limit. The loops end once the value is
// 0 or held, so a huge exponent costs at most a few dozen steps.
int64_t scale10(int64_t v, int32_t k, int64_t limit) {
  for (; k > 0 && v != 0; --k) {
    if (v > limit / 10) return limit;
    if (v < -(limit / 10)) return -limit;
    v *= 10;
  }
  for (; k < 0 && v != 0; ++k) v /= 10;
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

}  // namespace

const char* find_value(const char* text, const char* keyword) {
  const char* p = std::strstr(text, keyword);
  if (p == nullptr) return nullptr;
  p += std::strlen(keyword);
  if (*p != '\0') ++p;   // the separator, not looked at
  return p;
}

int32_t reply_int(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  bool neg = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t n = 0;
  for (; is_digit(*s); ++s)
    if (n <= INT32_MAX) n = n * 10 + (*s - '0');
  if (n > INT32_MAX) n = INT32_MAX;
  return static_cast<int32_t>(neg ? -n : n);
}

ReplyNumber parse_reply_number(const char* s, uint16_t frac_digits) {
  while (*s == ' ') ++s;
  bool neg = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t mant = 0;
  int32_t shift = 0;   // integer digits beyond what is kept, each one a power of ten
  for (; is_digit(*s); ++s) {
    if (mant < kMantHold) {
      mant = mant * 10 + (*s - '0');
    } else if (shift < kExpHold) {
      ++shift;
    }
  }
  uint16_t taken = 0;
  if (*s == '.') {
    for (++s; is_digit(*s); ++s) {
      if (taken < frac_digits && shift == 0) {
        mant = mant * 10 + (*s - '0');
        ++taken;
      }
    }
  }
  for (; taken < frac_digits; ++taken) mant *= 10;
  int32_t exp = 0;
  if (*s == 'E' || *s == 'e') {
    ++s;
    bool eneg = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    for (; is_digit(*s); ++s)
      if (exp < kExpHold) exp = exp * 10 + (*s - '0');
    if (exp > kExpHold) exp = kExpHold;
    if (eneg) exp = -exp;
  }
  return ReplyNumber{neg ? -mant : mant, exp + shift};
}

void copy_value_text(char* dst, uint16_t size, const char* src, char stop) {
  if (size == 0) return;
  uint16_t i = 0;
  for (; i + 1 < size && src[i] != '\0' && (stop == '\0' || src[i] != stop); ++i) dst[i] = src[i];
  dst[i] = '\0';
}

uint16_t probe_from_text(const char* v) {
  ReplyNumber n = parse_reply_number(v, 0);
  int64_t p = scale10(n.mant, n.exp, UINT16_MAX);
  return static_cast<uint16_t>(p < 0 ? 0 : p);
}

// The mantissa in hundredths times 10^(exponent + 3): units of 10 uV. Scales below 10 uV
// truncate to 0.
uint32_t vscale_from_text(const char* v) {
  ReplyNumber n = parse_reply_number(v, 2);
  int64_t s = scale10(n.mant, n.exp + 3, UINT32_MAX);
  return static_cast<uint32_t>(s < 0 ? 0 : s);
}

// The position in hundredths of a division times 10^exponent, then / 4: 25 levels a
// division, truncated toward zero and held to the int16 range.
int16_t gndposi_from_text(const char* v) {
  ReplyNumber n = parse_reply_number(v, 2);
  int64_t g = scale10(n.mant, n.exp, kMantHold) / 4;
  if (g > INT16_MAX) g = INT16_MAX;
  if (g < INT16_MIN) g = INT16_MIN;
  return static_cast<int16_t>(g);
}

uint16_t coupling_from_text(const char* v) {
  if (v[0] == 'D') return 0;
  if (v[0] == 'A') return 1;
  return 2;
}

uint16_t switch_from_text(const char* v) { return char_at(v, 1) == 'F' ? 0 : 1; }

uint16_t trig_ch_from_text(const char* v) {
  switch (v[0]) {
    case 'E':
      return char_at(v, 3) == '5' ? 5 : 4;
    case 'L':
      return 6;
    case 'C': {
      if (v[1] == '\0') return 7;
      int32_t n = reply_int(v + 2);
      // Only CH1 to CH4 exist; any other channel number is an unknown source.
      return (n >= 1 && n <= 4) ? static_cast<uint16_t>(n - 1) : 7;
    }
    default:
      return 7;
  }
}

// D * 10^dE is five divisions of time (the record's half span), T * 10^tE the position, T
// with three significant digits. Both are brought to one exponent; the sample interval B
// follows from 1250 points making up the half span.
uint16_t trig_point_from(const char* time_scale, const char* main_posi) {
  ReplyNumber ts = parse_reply_number(time_scale, 1);   // two digits: d.d
  int64_t d2 = ts.mant;
  int32_t dE = ts.exp - 1;
  if (d2 <= 0) return 1250;   // no time base to measure the position by
  while (d2 >= 100) {
    d2 /= 10;
    ++dE;
  }
  while (d2 < 10) {
    d2 *= 10;
    --dE;
  }
  int64_t D = d2 * 5;
  if (D < 100) {
    D *= 10;
    --dE;
  }

  ReplyNumber mp = parse_reply_number(main_posi, 2);   // three digits: d.dd
  int64_t T = mp.mant;
  int32_t tE = mp.exp - 2;
  if (T == 0) return 1250;
  while (T >= 1000 || T <= -1000) {
    T /= 10;
    ++tE;
  }
  while (T > -100 && T < 100) {
    T *= 10;
    --tE;
  }

  if (dE > tE) {
    int32_t k = dE - tE;
    if (k > 3) return 1250;   // under a thousandth of the half span
    D = scale10(D, k, INT32_MAX);
    dE = tE;
    if (D < T) return 9999;
  } else if (dE == tE) {
    if (D < T) return 9999;
  } else {
    return 9999;
  }

  int64_t B = D;
  int32_t bE = dE;
  while (B < 4800) {   // D is at least 100 here: two steps at most
    B *= 10;
    --bE;
  }
  B /= 1250;
  T = scale10(T, tE - bE, INT32_MAX);
  return static_cast<uint16_t>(1250 - T / B);
}
