// Small text helpers shared by the scenario parser and the command parsers (tdssim's and
// tdsview's).
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Blanks and control characters (NUL among them).
inline bool is_blank(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Every piece between separators, empty ones included.
inline std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t at = s.find(sep, pos);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(pos));
      return parts;
    }
    parts.push_back(s.substr(pos, at - pos));
    pos = at + 1;
  }
}

inline std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

inline std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The length of the UTF-8 sequence of one printable character at the start of `s`; 0 when
// it is not one (a stray or cut byte, an overlong form, a surrogate, a C1 control).
inline size_t printable_utf8_length(std::string_view s) {
  const auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(0);
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;   // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    if (lead == 0xC2) low = 0xA0;   // U+0080 to U+009F are controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < n; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return n;
}

// A word from the command line or a file as an error message echoes it: control characters
// and bytes that are not UTF-8 text as \xNN (a backslash as \\), cut to about `limit`
// characters with "..." at the cut, so that a binary argument or a huge word cannot flood
// or garble a terminal.
constexpr size_t kEchoLimit = 200;
inline std::string echo_text(std::string_view s, size_t limit = kEchoLimit) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  size_t shown = 0;   // characters, as the terminal shows them
  while (!s.empty()) {
    const auto u = static_cast<unsigned char>(s[0]);
    std::string piece;
    size_t take = 1;
    if (u == '\\') {
      piece = "\\\\";
    } else if (u >= 0x20 && u < 0x7F) {
      piece = std::string(1, s[0]);
    } else if ((take = printable_utf8_length(s)) != 0) {
      piece = std::string(s.substr(0, take));
    } else {
      take = 1;
      piece = {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    }
    const size_t cells = u >= 0x80 && piece[0] != '\\' ? 1 : piece.size();
    if (shown + cells > limit) return out + "...";
    out += piece;
    shown += cells;
    s.remove_prefix(take);
  }
  return out;
}

}  // namespace base
