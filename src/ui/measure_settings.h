// What the status strip measures and shows: the page (basic, timing, between channels on
// rising or on falling edges, statistics over the reads) and the gate (the whole record, the magnify window, the span
// between the cursors), each stepped by a host key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/measurements.h"
#include "ui/cursors.h"

namespace ui {

enum class MeasurePage : uint8_t { kBasic, kTiming, kBetweenRising, kBetweenFalling, kStatistics };
enum class GateMode : uint8_t { kWhole, kMagnify, kCursors };

class MeasureSettings {
 public:
  MeasurePage page() const { return page_; }
  GateMode gate() const { return gate_; }
  // F6: basic, timing, between on rising and on falling edges, and again; from the
  // statistics page (J) to the basic one.
  void next_page();
  void show_statistics();
  void next_gate();
  uint64_t generation() const { return generation_; }

 private:
  MeasurePage page_ = MeasurePage::kBasic;
  GateMode gate_ = GateMode::kWhole;
  uint64_t generation_ = 0;
};

// The samples the gate takes now: all of them, the magnify window's, or those from one
// cursor to the other, both included; nothing while a cursor of that gate is missing.
std::optional<records::Gate> gate_range(GateMode mode, const Cursors& cursors);
// What the strip says of the gate: "whole record", "magnify 1000-1999", "cursors 100-899",
// "cursors: place A and B".
std::string gate_text(GateMode mode, const Cursors& cursors);
const char* page_text(MeasurePage page);

}  // namespace ui
