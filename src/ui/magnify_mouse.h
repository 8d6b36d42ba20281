// The mouse on the magnify view, as users of scope software expect: the wheel zooms about the
// pointer (the sample under it stays under it), and the left button pressed or dragged in the
// overview puts the magnify window's middle at the pointer. Both are done with the program's
// own keys (+ and -, the arrows alone, with Alt and with Ctrl), pressed one at a time at its
// waits for a key in the command loop, as a person would press them.
#pragma once

#include <functional>
#include <optional>

#include "pc/machine.h"

namespace ui {

class MagnifyMouse final : public pc::PollHook {
 public:
  // `ready`: the program is in its command loop (the instrument found, no read under way).
  explicit MagnifyMouse(std::function<bool()> ready) : ready_(std::move(ready)) {}

  // The wheel turned `steps` notches (up: magnify more) at picture point x, y: false when the
  // magnify view is off or the point is not on its traces.
  bool wheel(int steps, int x, int y);
  // The left button at picture point x, y: true when it is in the overview (the magnify
  // window follows), false elsewhere (the button is the cursor's).
  bool drag(int x, int y);
  bool busy() const { return zoom_keys_ != 0 || anchor_ || target_top_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;

 private:
  std::function<bool()> ready_;
  int zoom_keys_ = 0;                // + (above 0) or - (below) still to press
  std::optional<int> anchor_;        // after zooming, this sample under
  int anchor_column_ = 0;            // this column of the traces
  std::optional<int> target_top_;    // the window's first sample to move to
  int last_top_ = -1;                // the window's first sample before the last move key
};

}  // namespace ui
