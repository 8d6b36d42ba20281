// Where the picture and the status strip go in a window of a given size, and how large the
// window opens. The picture (640 x 480) keeps its aspect; the strip beneath it is drawn at
// a whole factor, so that its text stays crisp.
//
// - A fixed factor (--scale N): picture and strip at N, centred.
// - By default: the largest whole factor at which picture and strip fit together; where
//   not even 2 fits, picture and strip are scaled together to fill the window (the
//   picture's aspect kept, the strip as wide as the picture), so that the strip's text
//   grows with the picture.
// - Filling (--scale fit, full screen): picture and strip scaled together to fill it.
#pragma once

namespace ui {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct WindowLayout {
  Rect picture;      // where the 640 x 480 picture is drawn
  Rect strip;        // where the strip is drawn (empty without one)
  int strip_factor = 1;   // the whole factor of the strip, or the one below its scale
  bool whole = true;   // the picture is at a whole factor
};

enum class Sizing { kWhole, kFixed, kFill };

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// The layout in a window of `width` x `height` pixels for a strip of `strip_rows` rows at
// factor 1 (0: none); `factor` is the fixed factor for Sizing::kFixed.
WindowLayout layout_window(int width, int height, int strip_rows, Sizing sizing, int factor = 1);

// The size to open the window at within a usable area of `width` x `height` (the display
// less panels and the window's frame): the picture and strip as layout_window places them,
// with nothing around.
void opening_size(int width, int height, int strip_rows, Sizing sizing, int factor,
                  int* window_width, int* window_height);

// The largest whole factor at which picture and strip fit into `width` x `height`, at
// least 1.
int fitting_factor(int width, int height, int strip_rows);

}  // namespace ui
