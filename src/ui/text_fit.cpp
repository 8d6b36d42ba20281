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

}  // namespace ui
