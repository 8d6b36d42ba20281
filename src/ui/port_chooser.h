// The port chooser over the picture: when no port was given and the default one cannot be
// opened, the window lists the serial ports (line/port_list) and the simulated instrument;
// Up and Down choose, Enter takes, Esc puts it away (the Retry/Abort prompt stays). It
// takes the keys while it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "line/port_list.h"
#include "ui/rgb_canvas.h"

namespace ui {

class PortChooser {
 public:
  // What was taken: a port's path, or the simulated instrument (empty path).
  struct Choice {
    std::string port;
    bool simulated = false;
  };
  using Take = std::function<void(const Choice&)>;

  void show(std::vector<serial::PortEntry> ports, const std::string& why);
  void hide();
  bool shown() const { return shown_; }
  uint64_t generation() const { return generation_; }
  void on_take(Take take) { take_ = std::move(take); }
  // A key while shown: true when the chooser took it (then the program never sees it).
  bool key(bool extended, uint8_t code);
  size_t selected() const { return selected_; }
  size_t choices() const { return ports_.size() + 1; }   // the simulated instrument last

  void draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const;

 private:
  void changed() { ++generation_; }
  std::vector<serial::PortEntry> ports_;
  std::string why_;
  size_t selected_ = 0;
  bool shown_ = false;
  uint64_t generation_ = 0;
  Take take_;
};

}  // namespace ui
