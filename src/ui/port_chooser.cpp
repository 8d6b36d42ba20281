// Choosing a port: the list, its keys and its box over the picture.
#include "ui/port_chooser.h"

#include "pc/keyboard.h"
#include "state/viewer_state.h"
#include "ui/text_fit.h"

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

void PortChooser::show(std::vector<serial::PortEntry> ports, Offer offer) {
  ports_ = std::move(ports);
  offer_ = std::move(offer);
  // The likely cause first; else the first port that may be opened other than the one that
  // was tried, else the simulated instrument.
  selected_ = ports_.size();
  if (offer_.search_line && offer_.search_likely) {
    selected_ = ports_.size() + 1;
  } else {
    for (size_t i = 0; i < ports_.size(); ++i)
      if (ports_[i].may_open && ports_[i].path != offer_.tried && ports_[i].device != offer_.tried) {
        selected_ = i;
        break;
      }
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
    else if (selected_ == ports_.size())
      c.simulated = true;
    else
      c.search_line = true;
    hide();
    if (take_) take_(c);
  } else if (!extended && code == 0x1B) {
    hide();
  } else if (!extended && (code == 'r' || code == 'R' || code == 'a' || code == 'A')) {
    hide();
    return false;   // the prompt's own keys: retry on the same port, abort
  }
  return true;   // every other key while shown is the chooser's
}

std::vector<std::pair<std::string, int>> PortChooser::lines() const {
  std::vector<std::pair<std::string, int>> lines;   // text and palette colour
  lines.push_back({"Choose the instrument's port", ValColor});
  for (const std::string& l : wrap_text(offer_.why, kColumns)) lines.push_back({l, ErrColor});
  lines.push_back({"", TtlColor});
  const auto entry = [&](size_t i, const std::string& text, int colour) {
    lines.push_back({(i == selected_ ? "> " : "  ") + text, i == selected_ ? ValColor : colour});
  };
  for (size_t i = 0; i < ports_.size(); ++i) {
    const serial::PortEntry& p = ports_[i];
    std::string name = p.path;
    if (p.device != p.path) name += " -> " + p.device;
    entry(i, fit(name, kColumns - 2), TtlColor);
    std::string note = p.kind;
    if (!p.may_open) note += ": " + (p.hint.empty() ? p.why_not : p.hint);
    if (!offer_.tried.empty() && (p.path == offer_.tried || p.device == offer_.tried))
      note += "; tried just now";
    lines.push_back({fit("    " + note, kColumns), p.may_open ? TtlColor : ErrColor});
  }
  if (ports_.empty()) lines.push_back({"  (no serial ports found)", TtlColor});
  entry(ports_.size(), "the simulated instrument (built in)", TtlColor);
  if (offer_.search_line) {
    entry(ports_.size() + 1,
          fit("search the instrument's line settings on " + offer_.tried, kColumns - 2),
          TtlColor);
    const std::string note =
        offer_.search_likely
            ? "the likely cause: characters came back, but no answer at 19200 baud, no parity, CR"
            : "as --setup-link: when it is set to another speed, parity or line end";
    for (const std::string& l : wrap_text(note, kColumns - 4))
      lines.push_back({"    " + l, offer_.search_likely ? ValColor : TtlColor});
    lines.push_back({"    (the factory's line end is LF; the search sets 19200 baud, CR)", TtlColor});
  }
  lines.push_back({"", TtlColor});
  lines.push_back({"Up/Down choose, Enter takes; R retries, A aborts; Esc: back to the prompt", TtlColor});
  return lines;
}

void PortChooser::draw(RgbCanvas& canvas, const pc::Framebuffer& fb) const {
  if (!shown_) return;
  const std::vector<std::pair<std::string, int>> text = lines();
  constexpr int kLineHeight = 10, kPad = 8, kWidth = 616;
  const int height = int(text.size()) * kLineHeight + 2 * kPad;
  const int x0 = (pc::Framebuffer::kWidth - kWidth) / 2;
  const int y0 = std::max(4, (pc::Framebuffer::kHeight - height) / 2);
  canvas.fill(x0, y0, x0 + kWidth - 1, y0 + height - 1, palette_rgb(fb, ValColor));
  canvas.fill(x0 + 1, y0 + 1, x0 + kWidth - 2, y0 + height - 2, palette_rgb(fb, BackColor));
  int y = y0 + kPad;
  for (const auto& [line, colour] : text) {
    canvas.text(x0 + kPad, y, line, palette_rgb(fb, colour));
    y += kLineHeight;
  }
}

}  // namespace ui
