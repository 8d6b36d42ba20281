// The magnify view and the records, as the system keeps them.
#include "ui/magnify_target.h"

#include "state/viewer_state.h"

namespace ui {

control::MagnifyView SystemMagnify::view() const {
  control::MagnifyView v;
  v.on = MagType == 1;
  v.top = MagTop;
  v.end = MagEnd;
  v.zoom = MagMode;
  for (int ch = 0; ch < 4; ++ch)
    if (DispWave[ch] == 1 && TdsDispCH[ch] != 0) v.channels = uint16_t(v.channels | (1u << ch));
  return v;
}

std::string SystemMagnify::zoom_label(unsigned zoom) const {
  std::string label = zoom < 4 ? DispMagR[zoom] : "";
  while (!label.empty() && label.back() == ' ') label.pop_back();   // the table pads to four
  return label;
}

void SystemMagnify::put(int channel, int first, const std::string& samples) {
  if (channel < 0 || channel > 3 || first < 0) return;
  for (size_t i = 0; i < samples.size() && size_t(first) + i < size_t(kRecordPoints); ++i)
    Curve[channel][size_t(first) + i] = static_cast<signed char>(samples[i]);
}

}  // namespace ui
