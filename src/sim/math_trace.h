// The instrument's computed and stored waveforms as it sends them: levels and the preamble
// that scales them (value = (level - YOFF) * YMULT + YZERO, in YUNIT; point i at
// XZERO + (i - PT_OFF) * XINCR, in XUNIT). The math trace is made from the records shown, as
// its definition says; the spectrum (FFT) from the 2048 points at the record's centre.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "sim/signals.h"

namespace sim {

struct WaveformPreamble {
  size_t points = kRecordLength;    // NR_PT
  bool envelope = false;            // PT_FMT ENV: (minimum, maximum) pairs
  double xincr = 0.0;
  double xzero = 0.0;
  int pt_off = 0;
  std::string xunit = "s";
  double ymult = 0.0;
  double yoff = 0.0;
  double yzero = 0.0;
  std::string yunit = "Volts";
  std::string wfid;                 // without its quotes
};

struct StoredWaveform {
  WaveformPreamble preamble;
  std::vector<int8_t> levels;       // preamble.points of them
};

// The spectrum's points and vertical scale: 1024 bins from 0 Hz, 10 dB a division.
constexpr size_t kFftInput = 2048;
constexpr size_t kFftPoints = kFftInput / 2;
constexpr double kFftDbPerLevel = 0.4;

// Channel `ch`'s record `r` as a waveform with its own scaling.
StoredWaveform channel_waveform(const Scenario& s, size_t ch, const Record& r, AcquireMode mode);
// The math trace of the records shown on the channels.
StoredWaveform math_waveform(const Scenario& s, const MathDefinition& d,
                             const std::array<Record, 4>& shown, AcquireMode mode);

}  // namespace sim
