// F12's folder chosen in the window (Shift+F12): a line to type the folder into over the
// picture, shown with the folder F12 saves into now. Printable keys type, Backspace takes the
// last one back, Enter takes the folder, Esc leaves it as it was. It takes the keys while it
// is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/rgb_canvas.h"

namespace ui {

class FolderEntry {
 public:
  void show(const std::string& current);
  bool shown() const { return shown_; }
  uint64_t generation() const { return generation_; }
  void on_take(std::function<void(const std::string&)> take) { take_ = std::move(take); }
  // A key while shown: true when it took it.
  bool key(bool extended, uint8_t code);
  const std::string& text() const { return text_; }
  void draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const;

 private:
  std::string text_;
  bool shown_ = false;
  uint64_t generation_ = 0;
  std::function<void(const std::string&)> take_;
};

}  // namespace ui
