// Keys wait while the host speaks to the instrument at the program's key wait: the key in
// front is held as soon as one comes, and given back once the host is done.
#pragma once

#include "pc/machine.h"

namespace ui {

class HeldKeys {
 public:
  void keep(pc::Keyboard& keys) {
    if (!keys.waiting() || keys.held()) return;
    keys.hold(true);   // the program waits meanwhile
    held_ = true;
  }
  void give_back(pc::Keyboard& keys) {
    if (held_) keys.hold(false);
    held_ = false;
  }

 private:
  bool held_ = false;
};

}  // namespace ui
