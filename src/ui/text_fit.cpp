#include "ui/text_fit.h"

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

std::vector<std::string> wrap_text(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  if (width == 0) return {text};
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (text.size() - at <= width) {
      lines.push_back(text.substr(at));
      break;
    }
    size_t cut = text.rfind(' ', at + width);
    if (cut == std::string::npos || cut <= at) cut = at + width;   // one long word
    size_t end = cut;
    while (end > at && text[end - 1] == ' ') --end;
    lines.push_back(text.substr(at, end - at));
    at = cut;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace ui
