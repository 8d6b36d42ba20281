// The strip's page and gate, and the sample range of a gate.
#include "ui/measure_settings.h"

#include <algorithm>
#include <cstdio>

#include "state/viewer_state.h"

namespace ui {

void MeasureSettings::next_page() {
  page_ = page_ == MeasurePage::kStatistics ? MeasurePage::kBasic : MeasurePage((int(page_) + 1) % 4);
  ++generation_;
}

void MeasureSettings::show_statistics() {
  page_ = MeasurePage::kStatistics;
  ++generation_;
}

void MeasureSettings::next_gate() {
  gate_ = GateMode((int(gate_) + 1) % 3);
  ++generation_;
}

std::optional<records::Gate> gate_range(GateMode mode, const Cursors& cursors) {
  switch (mode) {
    case GateMode::kWhole:
      return records::Gate{};
    case GateMode::kMagnify: {
      // The window the magnify view shows (kept while the normal view is shown).
      const int top = std::clamp<int>(MagTop, 0, kRecordPoints);
      const int end = std::clamp<int>(MagEnd, top, kRecordPoints);
      return records::Gate{size_t(top), size_t(end)};
    }
    case GateMode::kCursors: {
      const auto a = cursors.at(0), b = cursors.at(1);
      if (!a || !b) return std::nullopt;
      return records::Gate{size_t(std::min(*a, *b)), size_t(std::max(*a, *b)) + 1};
    }
  }
  return std::nullopt;
}

std::string gate_text(GateMode mode, const Cursors& cursors) {
  const auto g = gate_range(mode, cursors);
  char text[48];
  switch (mode) {
    case GateMode::kWhole: return "whole record";
    case GateMode::kMagnify:
      std::snprintf(text, sizeof text, "magnify %zu-%zu", g->first, g->end - 1);
      return text;
    case GateMode::kCursors:
      if (!g) return "cursors: place A and B";
      std::snprintf(text, sizeof text, "cursors %zu-%zu", g->first, g->end - 1);
      return text;
  }
  return "";
}

const char* page_text(MeasurePage page) {
  switch (page) {
    case MeasurePage::kBasic: return "basic";
    case MeasurePage::kTiming: return "timing";
    case MeasurePage::kBetweenRising: return "between, rising";
    case MeasurePage::kBetweenFalling: return "between, falling";
    case MeasurePage::kStatistics: return "statistics";
  }
  return "";
}

}  // namespace ui
