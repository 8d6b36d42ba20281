// Colour schemes. Every element is drawn in a fixed palette index; a scheme only reprograms
// the 16 palette registers, so switching schemes recolours the screen without drawing.
#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"

namespace {

// EGA values of the standard palette. Entry 4 (the plane) is black, not red.
constexpr signed char kStandard[16] = {0, 1, 2, 3, 0, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

struct Entry {
  int index, value;
};
// Scheme 2 over the standard palette, in the order the registers are written: white screen
// and plane, dark grey grid, light grey inner frame, darker channel colours, black values.
constexpr Entry kScheme2[] = {{1, 63}, {4, 63}, {7, 56}, {8, 7},  {14, 38},
                              {11, 3}, {13, 5}, {10, 2}, {15, 0}};

}  // namespace

void set_palette_std() {
  palettetype pal;
  getpalette(&pal);
  if (pal.size < 16) return;   // a driver with fewer registers keeps its own palette
  for (int i = 0; i < 16; ++i) pal.colors[i] = kStandard[i];
  setallpalette(&pal);
}

void set_palette_1() {
  set_palette_std();
  setpalette(4, 0);
}

void set_palette_2() {
  set_palette_std();
  for (const Entry& e : kScheme2) setpalette(e.index, e.value);
}

void set_palette_3() { set_palette_std(); }

void set_color(uint16_t cm) {
  switch (cm) {
    case 0: set_palette_std(); break;
    case 1: set_palette_1(); break;
    case 2: set_palette_2(); break;
    case 3: set_palette_3(); break;
    default: break;   // no such scheme: the palette stays
  }
  setcolor(7);
  setbkcolor(0);
}
