// Formatting of numbers in the instrument's replies.
#include "sim/number_format.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

void strip_zeros_keep_one(std::string& digits) {  // digits after the point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::string format_number(double value, const NumberStyle& style) {
  int decimals = style.decimals < 1 ? 1 : (style.decimals > 9 ? 9 : style.decimals);
  if (value == 0.0) value = 0.0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", decimals, value);
  // buf is [-]d.ddd e[+-]xx
  std::string text(buf);
  size_t e_pos = text.find('e');
  std::string mantissa = text.substr(0, e_pos);
  int exponent = std::atoi(text.c_str() + e_pos + 1);
  if (value == 0.0) exponent = 0;
  bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string lead = mantissa.substr(0, 1);
  std::string frac = mantissa.substr(2);
  strip_zeros_keep_one(frac);
  std::string sign = negative ? "-" : "";

  switch (style.fault) {
    case NumberFault::None:
      return sign + lead + "." + frac + "E" + std::to_string(exponent);
    case NumberFault::NoDot: {
      if (frac == "0") frac.clear();
      return sign + lead + frac + "E" + std::to_string(exponent - static_cast<int>(frac.size()));
    }
    case NumberFault::NoExponent: {
      int places = static_cast<int>(frac.size()) - exponent;
      if (places < 1) places = 1;
      std::snprintf(buf, sizeof buf, "%.*f", places, value);
      std::string fixed(buf);
      size_t dot = fixed.find('.');
      std::string tail = fixed.substr(dot + 1);
      strip_zeros_keep_one(tail);
      return fixed.substr(0, dot + 1) + tail;
    }
  }
  return text;
}

}  // namespace sim
