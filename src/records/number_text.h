// Numbers in and out of text without the locale: the instrument's value texts read into
// doubles, and doubles written the way spreadsheets and numpy read them ('.' as the decimal
// point, no grouping, "%g"-style exponents).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace records {

// The number in at most `cap` characters of `text` (it need not be zero-terminated within
// them): blanks, an optional sign, a decimal number with an optional exponent, then nothing
// but blanks, CR or LF. Nothing when the text is empty, garbage or not finite.
std::optional<double> parse_value_text(const char* text, size_t cap);

// `v` with `precision` significant digits in the shortest of plain or exponent form, as
// "%.*g" writes it in the C locale; never "-0"; an empty text for infinities and NaN.
std::string format_number(double v, int precision = 6);
// The same for a value that may be missing: an empty text then.
std::string format_number(const std::optional<double>& v, int precision = 6);

}  // namespace records
