// Choosing which of the instrument's own waveforms to read, or where to send a saved read.
#include "ui/own_picker.h"

#include <cctype>

namespace ui {

void OwnPicker::show() {
  shown_ = true;
  sending_ = false;
  if (hooks_.say)
    hooks_.say("B: read M math, A-D REFA-REFD, * all; S then A-D: send the last saved read; Esc");
}

void OwnPicker::close(const std::string& text) {
  shown_ = false;
  sending_ = false;
  if (hooks_.say) hooks_.say(text);
}

bool OwnPicker::key(bool extended, uint8_t code) {
  if (!shown_) return false;
  const char c = extended ? '\0' : char(std::toupper(code));
  if (sending_) {
    if (c >= 'A' && c <= 'D') {
      const auto ref = control::OwnSource(int(control::OwnSource::RefA) + (c - 'A'));
      close();
      if (hooks_.send) hooks_.send(ref);
    } else {
      close();
    }
    return true;
  }
  std::vector<control::OwnSource> sources;
  if (c == 'M') sources.push_back(control::OwnSource::Math);
  else if (c >= 'A' && c <= 'D') sources.push_back(control::OwnSource(int(control::OwnSource::RefA) + (c - 'A')));
  else if (c == '*')
    for (int i = 0; i < control::kOwnSources; ++i) sources.push_back(control::OwnSource(i));
  else if (c == 'S') {
    sending_ = true;
    if (hooks_.say) hooks_.say("B S: send the last saved read to A-D (REFA-REFD); Esc");
    return true;
  }
  close();
  if (!sources.empty() && hooks_.read) hooks_.read(sources);
  return true;   // every key while open is the picker's
}

}  // namespace ui
