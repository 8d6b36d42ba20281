// Which keys only change the view.
#include "ui/view_keys.h"

#include <cstring>

#include "pc/keyboard.h"

namespace ui {

bool is_view_key(bool extended, uint8_t code) {
  if (extended)
    return code == pc::scan::Left || code == pc::scan::Right || code == pc::scan::CtrlLeft ||
           code == pc::scan::CtrlRight || code == pc::scan::AltLeft || code == pc::scan::AltRight;
  if (code == 0) return false;
  return std::strchr("+-1234AaCcDdMmSsTtZz", code) != nullptr;
}

}  // namespace ui
