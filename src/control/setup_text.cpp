// Taking a setup text apart, checking each part against the setup headers, and comparing two.
#include "control/setup_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "control/commands.h"

namespace control {

namespace {

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_word(std::string_view w) {
  if (w.empty() || w.size() > 24 || !std::isalpha(static_cast<unsigned char>(w[0]))) return false;
  for (char c : w)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A value as a setting takes it: words and numbers ("5.0E-1", "RISE", "1"), several of
// them with blanks or commas between, or a quoted text without quotes in it.
bool is_value(std::string_view v) {
  if (v.empty()) return false;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
    return v.substr(1, v.size() - 2).find('"') == std::string_view::npos;
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '+' && c != '-' &&
        c != '_' && c != ' ' && c != ',')
      return false;
  return true;
}

std::string at_line(size_t line) { return "line " + std::to_string(line) + ": "; }

// The parts of one line, split at the ";" outside quotes; false for a quote left open.
bool split_parts(std::string_view line, std::vector<std::string>* parts) {
  bool quoted = false;
  std::string part;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      parts->push_back(part);
      part.clear();
      continue;
    }
    part.push_back(c);
  }
  parts->push_back(part);
  return !quoted;
}

std::optional<double> number_of(const std::string& v) {
  if (v.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (end != v.c_str() + v.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

bool same_value(const std::string& a_text, const std::string& b_text) {
  const std::string a = upper(a_text), b = upper(b_text);
  if (a == b) return true;
  const auto x = number_of(a), y = number_of(b);
  if (x && y) return std::fabs(*x - *y) <= 1e-9 * std::max(std::fabs(*x), std::fabs(*y));
  auto flag = [](const std::string& w) { return w == "ON" ? "1" : w == "OFF" ? "0" : w.c_str(); };
  if (std::string(flag(a)) == flag(b)) return true;
  // A word in its short and its long form: one begins the other, three letters at least.
  if (a.empty() || b.empty() || a.front() == '"' || !std::isalpha(static_cast<unsigned char>(a[0])))
    return false;
  const std::string& shorter = a.size() < b.size() ? a : b;
  const std::string& longer = a.size() < b.size() ? b : a;
  return shorter.size() >= 3 && longer.compare(0, shorter.size(), shorter) == 0;
}

}  // namespace

bool SetupText::parse(std::string_view text, SetupText* out, std::string* why) {
  if (text.size() > kMaxSetupBytes) {
    *why = "longer than " + std::to_string(kMaxSetupBytes) + " bytes: no setup is";
    return false;
  }
  SetupText setup;
  size_t line_no = 0;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    ++line_no;
    for (char c : line)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || static_cast<unsigned char>(c) > 0x7E) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
        *why = at_line(line_no) + "a character no setup has (" + code + ")";
        return false;
      }
    std::vector<std::string> parts;
    if (!split_parts(line, &parts)) {
      *why = at_line(line_no) + "a quote left open";
      return false;
    }
    std::vector<std::string> path;   // the path of the part before, in long form
    for (const std::string& raw : parts) {
      const std::string part = trim(raw);
      if (part.empty()) continue;
      if (part.size() > kMaxSetupPartChars) {
        *why = at_line(line_no) + "a part longer than " + std::to_string(kMaxSetupPartChars) +
               " characters";
        return false;
      }
      const size_t blank = part.find_first_of(" \t");
      const std::string head = part.substr(0, blank);
      const std::string value = blank == std::string::npos ? "" : trim(part.substr(blank));
      if (head.find('?') != std::string::npos) {
        *why = at_line(line_no) + head + ": a query, not a setting";
        return false;
      }
      if (head[0] == '*') {
        *why = at_line(line_no) + head + ": a common command, not a setting";
        return false;
      }
      const bool rooted = head[0] == ':';
      std::vector<std::string> words = rooted || path.empty() ? std::vector<std::string>{} : path;
      size_t w = rooted ? 1 : 0;
      while (w <= head.size()) {
        size_t colon = head.find(':', w);
        if (colon == std::string::npos) colon = head.size();
        const std::string_view word = std::string_view(head).substr(w, colon - w);
        if (!is_word(word)) {
          *why = at_line(line_no) + head + ": not a command header";
          return false;
        }
        words.push_back(long_mnemonic(std::string(word)));
        w = colon + 1;
      }
      std::string header;
      for (const std::string& word : words) header += (header.empty() ? "" : ":") + word;
      const SetupRole role = setup_role(header);
      if (role == SetupRole::Unknown) {
        *why = at_line(line_no) + head + ": not one of the instrument's setup commands";
        return false;
      }
      if (!is_value(value)) {
        *why = at_line(line_no) + head + (value.empty() ? ": no value" : ": not a setting's value: " + value);
        return false;
      }
      if (setup.parts_.size() == kMaxSetupParts) {
        *why = "more than " + std::to_string(kMaxSetupParts) + " settings: no setup has";
        return false;
      }
      setup.parts_.push_back(SetupPart{header, value, role == SetupRole::Kept});
      path.assign(words.begin(), words.end() - 1);
    }
  }
  bool any = false;
  for (const SetupPart& p : setup.parts_) any = any || !p.kept;
  if (!any) {
    *why = "no setting of the instrument in it";
    return false;
  }
  *out = std::move(setup);
  return true;
}

std::vector<std::string> SetupText::lines() const {
  std::vector<std::string> lines;
  std::string line;
  for (const SetupPart& p : parts_) {
    if (p.kept) continue;
    const std::string part = ":" + p.header + " " + p.value;
    if (!line.empty() && line.size() + 1 + part.size() > kSetupLineChars) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : ";") + part;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

const SetupPart* SetupText::find(const std::string& header) const {
  const SetupPart* found = nullptr;
  for (const SetupPart& p : parts_)
    if (p.header == header) found = &p;
  return found;
}

std::vector<std::string> setup_differences(const SetupText& asked, const SetupText& taken) {
  std::vector<std::string> out;
  for (const SetupPart& p : asked.parts()) {
    if (p.kept || asked.find(p.header) != &p) continue;   // the last value given counts
    const SetupPart* t = taken.find(p.header);
    if (!t)
      out.push_back(p.header + " " + p.value + ": not in the instrument's setup");
    else if (!same_value(p.value, t->value))
      out.push_back(p.header + " " + p.value + ": the instrument has " + t->value);
  }
  return out;
}

}  // namespace control
