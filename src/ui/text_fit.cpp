#include "ui/text_fit.h"

#include <algorithm>

namespace ui {

std::string fit_path_text(const std::string& text, size_t path_at, size_t width) {
  static const std::string kCut = "...";
  if (text.size() <= width) return text;
  if (path_at > text.size()) path_at = text.size();
  size_t reason = text.rfind(": ");
  if (reason == std::string::npos || reason < path_at) reason = text.size();
  const size_t drop = text.size() - width + kCut.size();   // characters of the path to lose
  if (width <= kCut.size() || reason - path_at <= drop) return text.substr(0, width);
  return text.substr(0, path_at) + kCut + text.substr(path_at + drop);
}

namespace {

std::vector<std::string> wrap(const std::string& text, const std::vector<size_t>& widths,
                              bool at_slash) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t width = std::max<size_t>(1, widths[std::min(lines.size(), widths.size() - 1)]);
    if (text.size() - at <= width) {
      lines.push_back(text.substr(at));
      break;
    }
    // The last break within the line: before a blank, or after a '/'.
    size_t cut = at;
    for (size_t i = at + 1; i <= at + width; ++i)
      if (text[i] == ' ' || (at_slash && text[i - 1] == '/')) cut = i;
    if (cut == at) cut = at + width;   // one long word
    size_t end = cut;
    while (end > at && text[end - 1] == ' ') --end;
    lines.push_back(text.substr(at, end - at));
    at = cut;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, size_t width) {
  return wrap(text, {width}, false);
}

std::vector<std::string> wrap_lines(const std::string& text, const std::vector<size_t>& widths) {
  return wrap(text, widths.empty() ? std::vector<size_t>{80} : widths, true);
}

}  // namespace ui
