// Wheel and drag on the magnify view, turned into the program's keys.
#include "ui/magnify_mouse.h"

#include <algorithm>
#include <cstdlib>

#include "pc/keyboard.h"
#include "state/viewer_state.h"
#include "ui/cursors.h"

namespace ui {
namespace {

constexpr int kSteps = 4;   // the magnify steps, 0 to 3

// The samples the magnify view shows across its traces.
int shown_samples(const TraceArea& a) {
  const int columns = a.x1 - a.x0 + 1;
  return a.per_column ? columns * a.per_column : columns / 2;
}

int clamp_top(int top, const TraceArea& a) {
  return std::clamp(top, 0, std::max(0, kRecordPoints - shown_samples(a)));
}

}  // namespace

bool MagnifyMouse::wheel(int steps, int x, int y) {
  if (MagType != 1 || steps == 0 || in_overview(x, y)) return false;
  const TraceArea a = trace_area();
  const auto sample = sample_at(x, y);
  if (!sample || x < a.x0 || x > a.x1) return false;
  const int mode = MagMode < kSteps ? int(MagMode) : 0;
  zoom_keys_ = std::clamp(zoom_keys_ + steps, -mode, kSteps - 1 - mode);
  anchor_ = *sample;
  anchor_column_ = x - a.x0;
  target_top_.reset();
  return true;
}

bool MagnifyMouse::drag(int x, int y) {
  if (!in_overview(x, y)) return false;
  const TraceArea a = trace_area();
  const auto sample = sample_at(x, y);
  if (!sample) return true;
  anchor_.reset();
  target_top_ = clamp_top(*sample - shown_samples(a) / 2, a);
  last_top_ = -1;
  return true;
}

void MagnifyMouse::poll(pc::Machine& m, bool waiting_for_key) {
  if (!busy() || !waiting_for_key || m.waiting_in_getch() || m.keyboard().waiting() ||
      !(ready_ && ready_()))
    return;
  if (MagType != 1) {   // the magnify view went off in the meantime
    zoom_keys_ = 0;
    anchor_.reset();
    target_top_.reset();
    return;
  }
  if (zoom_keys_ != 0) {
    m.keyboard().press(zoom_keys_ > 0 ? '+' : '-');
    zoom_keys_ += zoom_keys_ > 0 ? -1 : 1;
    return;
  }
  if (anchor_) {
    // Zoomed: the window's first sample that puts the anchor back under the pointer.
    const TraceArea a = trace_area();
    const int back = a.per_column ? anchor_column_ * a.per_column : anchor_column_ / 2;
    target_top_ = clamp_top(*anchor_ - back, a);
    anchor_.reset();
    last_top_ = -1;
  }
  const int top = MagTop;
  const int delta = *target_top_ - top;
  if (delta == 0 || top == last_top_) {   // there, or at an end of the record
    target_top_.reset();
    return;
  }
  last_top_ = top;
  const int size = std::abs(delta);
  const bool right = delta > 0;
  m.keyboard().press_extended(size >= 250 ? (right ? pc::scan::Right : pc::scan::Left)
                              : size >= 10 ? (right ? pc::scan::AltRight : pc::scan::AltLeft)
                                           : (right ? pc::scan::CtrlRight : pc::scan::CtrlLeft));
}

}  // namespace ui
