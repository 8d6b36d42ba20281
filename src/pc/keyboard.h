// The console's key buffer: bytes as getch() delivers them, an extended key as 0 followed
// by its PC scan code.
#pragma once

#include <cstdint>
#include <deque>

namespace pc {

class Keyboard {
 public:
  void press(uint8_t code) { bytes_.push_back(code); }
  void press_extended(uint8_t scan) {
    bytes_.push_back(0);
    bytes_.push_back(scan);
  }
  bool waiting() const { return !bytes_.empty(); }
  // The next byte; -1 when none waits (the caller polls).
  int take() {
    if (bytes_.empty()) return -1;
    int b = bytes_.front();
    bytes_.pop_front();
    return b;
  }
  void clear() { bytes_.clear(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::deque<uint8_t> bytes_;
};

// PC scan codes of the extended keys the viewer knows.
namespace scan {
constexpr uint8_t F1 = 0x3B, F10 = 0x44, Up = 0x48, Left = 0x4B, Right = 0x4D, Down = 0x50,
                  CtrlLeft = 0x73, CtrlRight = 0x74, AltLeft = 0x9B, AltRight = 0x9D;
}

}  // namespace pc
