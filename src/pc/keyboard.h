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
  // Whether a key is in the buffer, the held one included: whoever adds keys waits while
  // this is true.
  bool waiting() const { return !bytes_.empty(); }
  // Whether the program may take the next key: one is there and not held.
  bool ready() const { return !bytes_.empty() && !held_; }
  // The key at the front held back from the program (the host speaks to the instrument
  // first) and given back, still in front of any key typed meanwhile.
  void hold(bool on) { held_ = on && !bytes_.empty(); }
  bool held() const { return held_; }
  // The key at the front: its code, or 0x100 + scan code for an extended key; -1 for none.
  int front_key() const {
    if (bytes_.empty()) return -1;
    if (bytes_[0] != 0) return bytes_[0];
    return bytes_.size() > 1 ? 0x100 + bytes_[1] : -1;
  }
  // Drops the key at the front (both bytes of an extended key), held or not: spent by the
  // host, as a key the program took.
  void drop_front() {
    const bool extended = !bytes_.empty() && bytes_[0] == 0;
    for (int n = extended ? 2 : 1; n > 0 && !bytes_.empty(); --n) {
      bytes_.pop_front();
      ++dropped_;
    }
    held_ = false;
  }
  // Bytes dropped so far.
  uint64_t dropped() const { return dropped_; }
  // The next byte; -1 when none waits (the caller polls).
  int take() {
    if (bytes_.empty()) return -1;
    int b = bytes_.front();
    bytes_.pop_front();
    held_ = false;
    return b;
  }
  // Whether an ordinary key `code` is anywhere in the buffer (an extended key's scan code
  // does not count).
  bool has(uint8_t code) const {
    for (size_t i = 0; i < bytes_.size(); ++i) {
      if (bytes_[i] == 0) {
        ++i;
        continue;
      }
      if (bytes_[i] == code) return true;
    }
    return false;
  }
  void clear() {
    bytes_.clear();
    held_ = false;
  }
  size_t size() const { return bytes_.size(); }

 private:
  std::deque<uint8_t> bytes_;
  bool held_ = false;
  uint64_t dropped_ = 0;
};

// PC scan codes of the extended keys the viewer knows.
namespace scan {
constexpr uint8_t F1 = 0x3B, F10 = 0x44, Up = 0x48, Left = 0x4B, Right = 0x4D, Down = 0x50,
                  CtrlLeft = 0x73, CtrlRight = 0x74, AltLeft = 0x9B, AltRight = 0x9D;
}

}  // namespace pc
