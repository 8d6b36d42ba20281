// The key help over the picture: every key of the program and of the host, one line each,
// in a box in the scheme's colours. Shown by F1 until the next key.
#pragma once

#include <cstdint>

#include "ui/rgb_canvas.h"

namespace ui {

class HelpOverlay {
 public:
  void show() { set(true); }
  void hide() { set(false); }
  bool shown() const { return shown_; }
  uint64_t generation() const { return generation_; }
  void draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const;

 private:
  void set(bool on) {
    if (on != shown_) ++generation_;
    shown_ = on;
  }
  bool shown_ = false;
  uint64_t generation_ = 0;
};

}  // namespace ui
