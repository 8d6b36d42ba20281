// The port chooser over the picture, offered at the Retry/Abort prompt: it says what went
// wrong on the port tried (what the line brought there), lists the serial ports
// (line/port_list) with what each is, the simulated instrument, and the search of the
// instrument's line settings on the port tried (as --setup-link), which is chosen first where
// what the line brought makes it the likely cause. Up and Down choose, Enter takes, Esc puts
// it away (the Retry/Abort prompt stays); R and A put it away and go to the prompt. It takes
// the other keys while it is shown.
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
  // What was taken: a port's path, the simulated instrument, or the search of the line
  // settings on the port tried.
  struct Choice {
    std::string port;
    bool simulated = false;
    bool search_line = false;
  };
  using Take = std::function<void(const Choice&)>;

  // Why it is offered and what it can offer beyond the ports.
  struct Offer {
    std::string why;             // "no answer on /dev/ttyS0: nothing came back (...)"
    std::string tried;           // the port tried; "" when it is none of the user's
    bool search_line = false;    // the port tried opens: its line settings may be searched
    bool search_likely = false;  // what the line brought points to other line settings
  };

  void show(std::vector<serial::PortEntry> ports, Offer offer);
  void hide();
  bool shown() const { return shown_; }
  uint64_t generation() const { return generation_; }
  void on_take(Take take) { take_ = std::move(take); }
  // A key while shown: true when the chooser took it (then the program never sees it).
  bool key(bool extended, uint8_t code);
  size_t selected() const { return selected_; }
  // The ports, the simulated instrument, then the search where it is offered.
  size_t choices() const { return ports_.size() + 1 + (offer_.search_line ? 1 : 0); }
  // The box's lines as drawn, with their palette colours (for checks and drawing).
  std::vector<std::pair<std::string, int>> lines() const;

  void draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const;

 private:
  void changed() { ++generation_; }
  std::vector<serial::PortEntry> ports_;
  Offer offer_;
  size_t selected_ = 0;
  bool shown_ = false;
  uint64_t generation_ = 0;
  Take take_;
};

}  // namespace ui
