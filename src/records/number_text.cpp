// Locale-free number conversions through <charconv>.
#include "records/number_text.h"

#include <charconv>
#include <cmath>

namespace records {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<double> parse_value_text(const char* text, size_t cap) {
  if (!text) return std::nullopt;
  size_t end = 0;
  while (end < cap && text[end] != '\0') ++end;
  const char* p = text;
  const char* last = text + end;
  while (p < last && is_blank(*p)) ++p;
  // from_chars takes a leading '-' but not a '+'.
  if (p < last && *p == '+' && p + 1 < last && p[1] != '-') ++p;
  double v = 0;
  const auto [rest, ec] = std::from_chars(p, last, v, std::chars_format::general);
  if (ec != std::errc() || rest == p) return std::nullopt;
  for (const char* q = rest; q < last; ++q)
    if (!is_blank(*q)) return std::nullopt;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string format_number(double v, int precision) {
  if (!std::isfinite(v)) return std::string();
  if (v == 0) v = 0;   // drops the sign of -0
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision);
  if (ec != std::errc()) return std::string();
  return std::string(text, end);
}

std::string format_number(const std::optional<double>& v, int precision) {
  return v ? format_number(*v, precision) : std::string();
}

}  // namespace records
