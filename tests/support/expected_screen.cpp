// Expected pictures for screen tests.
#include "support/expected_screen.h"

#include <algorithm>

#include "state/viewer_state.h"
#include "display/graphics.h"

namespace testing_display {

ExpectedScreen::ExpectedScreen(uint8_t background) {
  ref_.setfillstyle(SOLID_FILL, background);
  ref_.bar(0, 0, pc::Framebuffer::kWidth - 1, pc::Framebuffer::kHeight - 1);
}

void ExpectedScreen::art(int x, int y, const Art& a, uint8_t colour, uint8_t halo) {
  for (size_t r = 0; r < a.rows.size(); ++r)
    for (int c = 0; a.rows[r][c]; ++c) {
      const char ch = a.rows[r][c];
      if (ch == '#' || ch == 'o')
        ref_.putpixel(x + a.left + c, y + a.top + static_cast<int>(r), ch == '#' ? colour : halo);
    }
}

void ExpectedScreen::text(int x, int y, const char* s, uint8_t colour) {
  ref_.setcolor(colour);
  ref_.outtextxy(x, y, s);
}

void ExpectedScreen::fill(Rect r, uint8_t colour) {
  ref_.setfillstyle(SOLID_FILL, colour);
  ref_.bar(r.left, r.top, r.right, r.bottom);
}

void ExpectedScreen::pixel(int x, int y, uint8_t colour) { ref_.putpixel(x, y, colour); }

std::string ExpectedScreen::diff(const pc::Framebuffer& actual, Rect r) const {
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (testing_display::pixel(actual, x, y) != testing_display::pixel(ref_, x, y)) {
        // Both pictures around the first difference, kept small enough to read.
        const Rect near{std::max(r.left, x - 24), std::max(r.top, y - 10),
                        std::min(r.right, x + 24), std::min(r.bottom, y + 10)};
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
               ")\nexpected:\n" + dump(ref_, near) + "actual:\n" + dump(actual, near);
      }
  return "";
}

void fill_screen(uint8_t colour) {
  setfillstyle(SOLID_FILL, colour);
  bar(0, 0, pc::Framebuffer::kWidth - 1, pc::Framebuffer::kHeight - 1);
}

void use_layout(uint16_t d) {
  DispType = d;
  VerMag = d == 2 ? 2 : 1;
  TimMag = d == 0 ? 10 : 5;
  Ttl0Xd = static_cast<int16_t>(Sp[d].xs + sBaseX + 5);
  for (int k = 0; k < 4; ++k) {
    TtlXd[k] = static_cast<int16_t>(Ttl0Xd + 32 * k);
    TtlYd[k] = static_cast<int16_t>(56 + 16 * k);
  }
}

}  // namespace testing_display
