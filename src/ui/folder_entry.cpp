// Typing F12's folder.
#include "ui/folder_entry.h"

#include "pc/framebuffer.h"
#include "state/viewer_state.h"

namespace ui {
namespace {

constexpr size_t kMaxFolder = 4096;
constexpr size_t kColumns = 74;

}  // namespace

void FolderEntry::show(const std::string& current) {
  text_ = current;
  shown_ = true;
  ++generation_;
}

bool FolderEntry::key(bool extended, uint8_t code) {
  if (!shown_) return false;
  if (!extended && code == 0x0D) {
    if (text_.empty()) return true;   // no folder: nothing to take
    shown_ = false;
    if (take_) take_(text_);
  } else if (!extended && code == 0x1B) {
    shown_ = false;
  } else if (!extended && code == 0x08) {
    if (!text_.empty()) text_.pop_back();
  } else if (!extended && code >= 0x20 && code <= 0x7E && text_.size() < kMaxFolder) {
    text_ += char(code);
  }
  ++generation_;
  return true;   // every key while shown is the entry's
}

void FolderEntry::draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const {
  if (!shown_) return;
  // A long folder shows its end, where the typing is.
  std::string line = text_ + "_";
  if (line.size() > kColumns) line = "..." + line.substr(line.size() - (kColumns - 3));
  constexpr int kLineHeight = 10, kPad = 8, kWidth = 616, kLines = 4;
  const int height = kLines * kLineHeight + 2 * kPad;
  const int x0 = (pc::Framebuffer::kWidth - kWidth) / 2;
  const int y0 = (pc::Framebuffer::kHeight - height) / 2;
  canvas.fill(x0, y0, x0 + kWidth - 1, y0 + height - 1, palette_rgb(fb, ValColor));
  canvas.fill(x0 + 1, y0 + 1, x0 + kWidth - 2, y0 + height - 2, palette_rgb(fb, BackColor));
  const int x = x0 + kPad, y = y0 + kPad;
  canvas.text(x, y, "The folder F12 saves into (kept for the next runs)", palette_rgb(fb, ValColor));
  canvas.text(x, y + 2 * kLineHeight, line, palette_rgb(fb, ValColor));
  canvas.text(x, y + 3 * kLineHeight, "Enter takes it, Backspace erases, Esc leaves it as it was",
              palette_rgb(fb, TtlColor));
}

}  // namespace ui
