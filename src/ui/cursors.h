// Two vertical time cursors, A and B, over the traces of the normal and the magnify view.
// They stand at sample indexes of the record; where a sample falls on the screen follows
// the system's layout and magnify window at the moment of drawing, so the cursors move with
// the view. They are drawn on the host's canvas, never into the system's framebuffer.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/rgb_canvas.h"

namespace ui {

// The main window of the current view in screen pixels, and how its columns map to samples.
struct TraceArea {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;   // inclusive
  int first = 0;        // the sample of column x0
  int per_column = 1;   // samples a column; 0: each sample takes two columns
};
TraceArea trace_area();
// The sample under screen point (x, y); nothing outside the main window.
std::optional<int> sample_at(int x, int y);
// The column of sample `index`; nothing when the view does not show it.
std::optional<int> column_of(int index);

class Cursors {
 public:
  static constexpr int kSamples = 2500;
  // which: 0 = A, 1 = B; index is held inside the record.
  void place(int which, int index);
  std::optional<int> at(int which) const { return which == 0 ? a_ : b_; }
  bool any() const { return a_ || b_; }
  // Grows with every move, so that the view is presented again.
  uint64_t generation() const { return generation_; }
  // Both cursors as dashed lines over the main window, in `a_rgb` and `b_rgb`.
  void draw(RgbCanvas& canvas, uint32_t a_rgb, uint32_t b_rgb) const;

 private:
  std::optional<int> a_, b_;
  uint64_t generation_ = 0;
};

}  // namespace ui
