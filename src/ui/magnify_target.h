// Live zoom's view of the system's picture: the magnify view's window and shown channels as
// the system's state holds them, and the samples that came put into its records.
#pragma once

#include <string>

#include "control/live_zoom.h"

namespace ui {

class SystemMagnify final : public control::ZoomTarget {
 public:
  control::MagnifyView view() const override;
  std::string zoom_label(unsigned zoom) const override;
  void put(int channel, int first, const std::string& samples) override;
};

}  // namespace ui
