// Drawing the key help: a framed box in the middle of the picture.
#include "ui/help_overlay.h"

#include "ui/host_keys.h"
#include "state/viewer_state.h"

namespace ui {

void HelpOverlay::draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const {
  if (!shown_) return;
  const auto& lines = key_help_lines();
  constexpr int kLineHeight = 10, kPad = 8, kWidth = 440;
  const int height = int(lines.size()) * kLineHeight + 2 * kPad;
  const int x0 = (pc::Framebuffer::kWidth - kWidth) / 2;
  const int y0 = (pc::Framebuffer::kHeight - height) / 2;
  canvas.fill(x0, y0, x0 + kWidth - 1, y0 + height - 1, palette_rgb(fb, ValColor));
  canvas.fill(x0 + 1, y0 + 1, x0 + kWidth - 2, y0 + height - 2, palette_rgb(fb, BackColor));
  int y = y0 + kPad;
  for (const auto& line : lines) {
    const bool heading = !line.empty() && line[0] != ' ';
    canvas.text(x0 + kPad, y, line, palette_rgb(fb, heading ? ValColor : TtlColor));
    y += kLineHeight;
  }
}

}  // namespace ui
