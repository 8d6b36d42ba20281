// Placing the picture and the strip in the window.
#include "ui/window_layout.h"

#include <algorithm>

namespace ui {

int fitting_factor(int width, int height, int strip_rows) {
  return std::max(1, std::min(width / kPictureWidth, height / (kPictureHeight + strip_rows)));
}

WindowLayout layout_window(int width, int height, int strip_rows, Sizing sizing, int factor) {
  WindowLayout l;
  const int fits = fitting_factor(width, height, strip_rows);
  if (sizing == Sizing::kWhole && fits >= 2) {
    sizing = Sizing::kFixed;
    factor = fits;
  }
  int pw, ph;
  if (sizing == Sizing::kFixed) {
    factor = std::max(1, factor);
    l.strip_factor = factor;
    pw = kPictureWidth * factor;
    ph = kPictureHeight * factor;
  } else {
    // Picture and strip at one scale, as large as the window takes: the strip's rows grow
    // with the picture's width. Integer arithmetic: 640 x 480 is 4:3.
    pw = std::max(1, std::min(width, height * kPictureWidth / (kPictureHeight + strip_rows)));
    ph = pw * 3 / 4;
    l.strip_factor = std::max(1, pw / kPictureWidth);
    l.whole = pw % kPictureWidth == 0 && ph % kPictureHeight == 0;
  }
  const bool scaled = sizing != Sizing::kFixed;
  const int sw = strip_rows > 0 ? (scaled ? pw : kPictureWidth * l.strip_factor) : 0;
  const int sh = scaled ? strip_rows * pw / kPictureWidth : strip_rows * l.strip_factor;
  const int total_h = ph + sh;
  l.picture = Rect{(width - pw) / 2, std::max(0, (height - total_h) / 2), pw, ph};
  if (strip_rows > 0) l.strip = Rect{(width - sw) / 2, l.picture.y + ph, sw, sh};
  return l;
}

void opening_size(int width, int height, int strip_rows, Sizing sizing, int factor,
                  int* window_width, int* window_height) {
  const WindowLayout l = layout_window(width, height, strip_rows, sizing, factor);
  *window_width = std::max(l.picture.w, l.strip.w);
  *window_height = l.picture.h + l.strip.h;
}

}  // namespace ui
