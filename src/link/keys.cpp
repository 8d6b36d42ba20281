// The key reader: the console's 0-prefixed extended keys become one 16-bit code (scan code
// times 256), ordinary keys keep their character code.
#include "state/viewer_state.h"
#include "link/link.h"

uint16_t getkey() {
  if (!kbhit()) return 0;
  uint16_t k1 = static_cast<uint16_t>(getch() & 0xFF);
  if (k1 != 0) return k1;
  if (!kbhit()) return 0;   // a lone prefix: nothing follows it at once
  uint16_t k2 = static_cast<uint16_t>(getch() & 0xFF);
  return static_cast<uint16_t>(k2 << 8);
}

uint16_t wait_any_key() {
  while (kbhit()) getkey();   // keys typed earlier are thrown away
  while (!kbhit()) {
  }
  return getkey();
}

uint16_t take_key() {
  while (!kbhit()) {
  }
  return getkey();
}
