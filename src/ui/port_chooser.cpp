// Choosing a port: the list, its keys and its box over the picture.
#include "ui/port_chooser.h"

#include "pc/keyboard.h"
#include "state/viewer_state.h"

namespace ui {
namespace {

constexpr size_t kColumns = 74;   // characters a line of the box holds

// A long by-id name loses its middle, so that both its maker and its port number show.
std::string fit(const std::string& s, size_t width) {
  if (s.size() <= width) return s;
  const size_t keep = width - 3;
  return s.substr(0, keep / 2) + "..." + s.substr(s.size() - (keep - keep / 2));
}

}  // namespace

void PortChooser::show(std::vector<serial::PortEntry> ports, const std::string& why) {
  ports_ = std::move(ports);
  why_ = why;
  // The first port that may be opened, else the simulated instrument.
  selected_ = ports_.size();
  for (size_t i = 0; i < ports_.size(); ++i)
    if (ports_[i].may_open) {
      selected_ = i;
      break;
    }
  shown_ = true;
  changed();
}

void PortChooser::hide() {
  if (!shown_) return;
  shown_ = false;
  changed();
}

bool PortChooser::key(bool extended, uint8_t code) {
  if (!shown_) return false;
  if (extended && code == pc::scan::Up) {
    selected_ = selected_ == 0 ? choices() - 1 : selected_ - 1;
    changed();
  } else if (extended && code == pc::scan::Down) {
    selected_ = (selected_ + 1) % choices();
    changed();
  } else if (!extended && code == 0x0D) {
    Choice c;
    if (selected_ < ports_.size())
      c.port = ports_[selected_].path;
    else
      c.simulated = true;
    hide();
    if (take_) take_(c);
  } else if (!extended && code == 0x1B) {
    hide();
  }
  return true;   // every key while shown is the chooser's
}

void PortChooser::draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const {
  if (!shown_) return;
  std::vector<std::pair<std::string, int>> lines;   // text and palette colour
  lines.push_back({"Choose the instrument's port", ValColor});
  lines.push_back({fit(why_, kColumns), ErrColor});
  lines.push_back({"", TtlColor});
  for (size_t i = 0; i <= ports_.size(); ++i) {
    const bool sel = i == selected_;
    std::string text = sel ? "> " : "  ";
    if (i < ports_.size()) {
      const serial::PortEntry& p = ports_[i];
      std::string name = p.path;
      if (p.device != p.path) name += " -> " + p.device;
      text += fit(name, kColumns - 2);
      lines.push_back({text, sel ? ValColor : TtlColor});
      std::string note = "    " + p.kind;
      if (!p.may_open) note += ": " + (p.hint.empty() ? p.why_not : p.hint);
      lines.push_back({fit(note, kColumns), p.may_open ? TtlColor : ErrColor});
    } else {
      lines.push_back({text + "the simulated instrument (built in)", sel ? ValColor : TtlColor});
    }
  }
  if (ports_.empty()) lines.push_back({"  (no serial ports found)", TtlColor});
  lines.push_back({"", TtlColor});
  lines.push_back({"Up/Down choose, Enter takes, Esc: back to the Retry/Abort prompt", TtlColor});

  constexpr int kLineHeight = 10, kPad = 8, kWidth = 616;
  const int height = int(lines.size()) * kLineHeight + 2 * kPad;
  const int x0 = (pc::Framebuffer::kWidth - kWidth) / 2;
  const int y0 = std::max(4, (pc::Framebuffer::kHeight - height) / 2);
  canvas.fill(x0, y0, x0 + kWidth - 1, y0 + height - 1, palette_rgb(fb, ValColor));
  canvas.fill(x0 + 1, y0 + 1, x0 + kWidth - 2, y0 + height - 2, palette_rgb(fb, BackColor));
  int y = y0 + kPad;
  for (const auto& [text, colour] : lines) {
    canvas.text(x0 + kPad, y, text, palette_rgb(fb, colour));
    y += kLineHeight;
  }
}

}  // namespace ui
