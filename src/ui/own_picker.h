// The B key's picker of the instrument's own waveforms, said in the strip while it is open:
// M reads the math trace, A to D the reference memory REFA to REFD, * all five; S and then A
// to D sends the last read saved in this run to that memory; Esc (or any other key) closes
// it. It takes the keys while it is open, and closes after each choice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/waveform_preamble.h"

namespace ui {

class OwnPicker {
 public:
  struct Hooks {
    std::function<void(const std::vector<control::OwnSource>&)> read;
    std::function<void(control::OwnSource ref)> send;
    std::function<void(const std::string& text)> say;   // the strip's note ("": none)
  };
  explicit OwnPicker(Hooks hooks) : hooks_(std::move(hooks)) {}

  void show();
  bool shown() const { return shown_; }
  // A key while open: true when it took it.
  bool key(bool extended, uint8_t code);

 private:
  void close(const std::string& text = "");
  Hooks hooks_;
  bool shown_ = false;
  bool sending_ = false;   // S was pressed: the memory is chosen next
};

}  // namespace ui
