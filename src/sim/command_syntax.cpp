// Parsing of command headers and arguments.
#include "sim/command_syntax.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/text.h"

namespace sim {

int channel_word(std::string_view w) {
  if (w.size() == 3 && w[0] == 'C' && w[1] == 'H' && w[2] >= '1' && w[2] <= '4') return w[2] - '1';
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
  for (std::string_view p : base::split(line, ';')) parts.emplace_back(p);
  return parts;
}

bool parse_command(std::string_view text, Command* out) {
  text = base::trim(text);
  const bool rooted = !text.empty() && text.front() == ':';
  if (rooted) text.remove_prefix(1);
  if (text.empty()) return false;
  size_t end = 0;
  while (end < text.size() && !base::is_blank(text[end])) ++end;
  std::string_view head = text.substr(0, end);
  Command c;
  c.rooted = rooted;
  c.argument = base::to_upper(base::trim(text.substr(end)));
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
