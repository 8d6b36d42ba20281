// Parsing of command headers and arguments.
#include "sim/command_syntax.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/text.h"

namespace sim {

bool take_block(std::string_view text, size_t* size, std::string_view* data) {
  if (text.size() < 2 || text[0] != '#' || text[1] < '1' || text[1] > '9') return false;
  const size_t digits = size_t(text[1] - '0');
  if (text.size() < 2 + digits) return false;
  size_t length = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char d = text[2 + i];
    if (d < '0' || d > '9') return false;
    length = length * 10 + size_t(d - '0');
    if (length > (1u << 20)) return false;
  }
  if (text.size() < 2 + digits + length) return false;
  *size = 2 + digits + length;
  if (data) *data = text.substr(2 + digits, length);
  return true;
}

int channel_word(std::string_view w, size_t channels) {
  if (w.size() == 3 && w[0] == 'C' && w[1] == 'H' && w[2] >= '1' && size_t(w[2] - '0') <= channels)
    return w[2] - '1';
  return -1;
}

std::optional<double> number_argument(const std::string& a) {
  if (a.empty() || a.size() > 32) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(a.c_str(), &end);
  if (end != a.c_str() + a.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<std::string> split_commands(std::string_view line) {
  std::vector<std::string> parts;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    size_t block = 0;
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '#' && take_block(line.substr(i), &block)) i += block - 1;
    else if (!quoted && c == ';') {
      parts.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.emplace_back(line.substr(start));
  return parts;
}

bool parse_command(std::string_view text, Command* out) {
  while (!text.empty() && base::is_blank(text.front())) text.remove_prefix(1);
  const bool rooted = !text.empty() && text.front() == ':';
  if (rooted) text.remove_prefix(1);
  size_t end = 0;
  while (end < text.size() && !base::is_blank(text[end])) ++end;
  if (end == 0) return false;
  std::string_view head = text.substr(0, end);
  Command c;
  c.rooted = rooted;
  c.argument = base::to_upper(base::trim(text.substr(end)));
  std::string_view raw = text.substr(end);
  while (!raw.empty() && base::is_blank(raw.front())) raw.remove_prefix(1);
  c.raw = std::string(raw);
  if (!head.empty() && head.back() == '?') {
    c.query = true;
    head.remove_suffix(1);
  }
  for (std::string_view word : base::split(head, ':')) {
    if (word.empty()) return false;
    c.header.push_back(base::to_upper(word));
  }
  *out = std::move(c);
  return true;
}

Command in_path(const Command& c, const std::vector<std::string>& path) {
  if (c.rooted || c.common() || path.empty()) return c;
  Command r = c;
  r.header = path;
  r.header.insert(r.header.end(), c.header.begin(), c.header.end());
  return r;
}

bool mnemonic_is(std::string_view word, std::string_view mnemonic) {
  size_t short_len = 0;
  while (short_len < mnemonic.size() &&
         !std::islower(static_cast<unsigned char>(mnemonic[short_len])))
    ++short_len;
  if (word.size() != short_len && word.size() != mnemonic.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(mnemonic[i])) != word[i]) return false;
  return true;
}

bool header_is(const Command& c, std::string_view pattern) {
  std::vector<std::string_view> words = base::split(pattern, ':');
  if (words.size() != c.header.size()) return false;
  for (size_t i = 0; i < words.size(); ++i)
    if (!mnemonic_is(c.header[i], words[i])) return false;
  return true;
}

}  // namespace sim
