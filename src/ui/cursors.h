// The cursors over the traces of the normal and the magnify view: two time cursors, A and B,
// at sample indexes of the record, and two voltage cursors, 1 and 2, at sample levels on a
// chosen channel (25 levels a division, 0 the centre line). Where they fall on the screen
// follows the system's layout and magnify window at the moment of drawing, so they move with
// the view; in the magnify view the time cursors stand in the overview window as well. They
// are drawn on the host's canvas, never into the system's framebuffer.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/rgb_canvas.h"

namespace ui {

// The main window of the current view in screen pixels, and how its columns map to samples
// and its rows to levels.
struct TraceArea {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;   // inclusive
  int first = 0;        // the sample of column x0
  int per_column = 1;   // samples a column; 0: each sample takes two columns
  int centre = 0;       // the row of level 0
  int per_level = 1;    // rows a level
};
TraceArea trace_area();
// The sample under screen point (x, y) of the main window, or of the overview window in the
// magnify view; nothing elsewhere.
std::optional<int> sample_at(int x, int y);
// Whether picture point x, y is in the magnify view's overview.
bool in_overview(int x, int y);
// The level under screen point (x, y) of the main window; nothing elsewhere.
std::optional<int> level_at(int x, int y);
// The column of sample `index`; nothing when the view does not show it.
std::optional<int> column_of(int index);
// The row of level `level` in the main window; nothing when it lies outside.
std::optional<int> row_of(int level);

enum class CursorId : uint8_t { kA, kB, kV1, kV2 };

class Cursors {
 public:

  // which: 0 = A, 1 = B at a sample index; 2 = V1, 3 = V2 at a sample level. Held inside
  // the record and the instrument's levels.
  void place(int which, int value);
  std::optional<int> at(int which) const;
  bool any() const { return a_ || b_; }
  bool any_volts() const { return v1_ || v2_; }

  // The cursor that keys move, and the next one in the order A, B, V1, V2.
  CursorId active() const { return active_; }
  void select_next();
  // Moves the active cursor by `steps` columns of the view (time) or levels (volts); one
  // not yet placed first stands in the middle of the view.
  void nudge(int steps);

  // The channel whose volts the voltage cursors read (0 to 3).
  int volts_channel() const { return channel_; }
  void set_volts_channel(int ch);

  // Grows with every change, so that the view is presented again.
  uint64_t generation() const { return generation_; }
  // Dashed lines: time cursors in `a_rgb` and `b_rgb`, voltage cursors in the channel's
  // colour `v_rgb`.
  void draw(RgbCanvas& canvas, uint32_t a_rgb, uint32_t b_rgb, uint32_t v_rgb) const;

 private:
  std::optional<int>& slot(int which);
  std::optional<int> a_, b_, v1_, v2_;
  CursorId active_ = CursorId::kA;
  int channel_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace ui
