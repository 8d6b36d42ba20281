// Texts fitted into the columns a line of the screen or the strip has.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

// A "path: reason" text in at most `width` characters: the path (from `path_at` to the last
// ": " after it, or to the end when there is none) loses its front, "..." in its place, so
// that the reason always shows. A text that fits stays as it is; one whose reason alone is
// too long keeps its first `width` characters.
std::string fit_path_text(const std::string& text, size_t path_at, size_t width);

// `text` in lines of at most `width` characters, broken at blanks (a word longer than a line
// is broken where the line ends), so that all of it shows; at least one line.
std::vector<std::string> wrap_text(const std::string& text, size_t width);
// The same with a width for each line (the last one for the lines after), broken after a
// '/' too, so that a path's file name stays whole.
std::vector<std::string> wrap_lines(const std::string& text, const std::vector<size_t>& widths);

}  // namespace ui
