// The instrument's own waveforms beyond its channels (the math trace, the reference memories
// REFA to REFD) and the preamble that scales any waveform: the answer to WFMPre? taken apart,
// and the one the host sends before a waveform it stores in a memory. A level becomes a value
// as value = (level - YOFF) * YMULT + YZERO, in YUNIT; point i lies at
// XZERO + (i - PT_OFF) * XINCR, in XUNIT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/channel_record.h"

namespace control {

enum class OwnSource : uint8_t { Math, RefA, RefB, RefC, RefD };
constexpr int kOwnSources = 5;

// "MATH", "REFA" to "REFD".
const char* own_source_name(OwnSource s);
// The same names, in either case; false for another word.
bool parse_own_source(std::string_view word, OwnSource* s);
inline bool is_reference(OwnSource s) { return s != OwnSource::Math; }

struct WaveformScaling {
  size_t points = 0;       // NR_PT
  bool envelope = false;   // PT_FMT ENV: (minimum, maximum) pairs
  double xincr = 0.0;
  double xzero = 0.0;
  int pt_off = 0;
  std::string xunit;       // without quotes: "s", "Hz"
  double ymult = 0.0;
  double yoff = 0.0;
  double yzero = 0.0;
  std::string yunit;       // "Volts", "dB", "VV"
  std::string wfid;
  unsigned width = 1;      // BYT_NR
  bool positive = false;   // BN_FMT RP
  bool ascii = false;      // ENCDG ASC
};

// The answer to WFMPre? (long or short keywords; headers on). False, with *why, for an
// answer that lacks a field the values need or whose numbers are no numbers.
bool parse_waveform_preamble(std::string_view answer, WaveformScaling* out, std::string* why);
// The block's bytes as levels (a byte a point, the high one at width 2; RP less 128). False,
// with *why, when their number is not the preamble's points.
bool block_levels(const std::string& block, const WaveformScaling& s, std::vector<int16_t>* out,
                  std::string* why);

// A saved channel's record as a waveform to send: its own scale, ground and time base. False,
// with *why, for one that is not whole or whose settings were not read.
bool scaling_of_record(const records::ChannelRecord& r, WaveformScaling* out, std::string* why);

// The value of `level` (volts for a channel's, dB for a spectrum's).
inline double value_of_level(const WaveformScaling& s, double level) {
  return (level - s.yoff) * s.ymult + s.yzero;
}

}  // namespace control
