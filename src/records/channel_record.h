// One channel's record as it stood after a waveform read: the samples and every setting
// that came with them, in the viewer's own codes, including its not-read codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/instrument_facts.h"
#include "records/measurements.h"
#include "records/stamp.h"

namespace records {

using base::kRecordCentre;
using base::kRecordLength;
constexpr double kSamplesPerDivision = base::kPointsPerDivision;

// The instrument's acquisition behind a read, as the host learned it; empty texts where it is
// not known.
struct AcquisitionFields {
  std::string mode;              // "sample", "peak detect", "average"
  unsigned average_count = 0;    // acquisitions an average takes (average mode)
  std::string hold;              // "held by the viewer", "already stopped", "single sequence",
                                 // "free running", "not answered"
  std::optional<uint64_t> count; // acquisitions since the instrument's run began
  bool pairs = false;            // the record is 1250 (minimum, maximum) pairs (peak detect)
};

// The instrument that sent a read, as it named itself in its answer to the identity query;
// empty texts where it did not (not asked, no answer, a read served from files that do not
// say).
struct InstrumentIdentity {
  std::string model;      // "TDS 2024"
  std::string serial;     // the serial number field as given ("0" where the model has none)
  std::string firmware;   // the rest of the answer: "CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04"
  bool known() const { return !model.empty(); }
  bool operator==(const InstrumentIdentity& o) const {
    return model == o.model && serial == o.serial && firmware == o.firmware;
  }
};

// What the files and the strip say of it: the model, or "unknown".
std::string model_text(const InstrumentIdentity& id);
// The identity as a saved read's "instrument", "serial_number" and "firmware" fields give it.
// Files written before the viewer asked the instrument said "TDS2024" whatever sent them and
// have neither of the other two: that is no identity.
InstrumentIdentity identity_from_fields(const std::string& instrument, const std::string& serial,
                                        const std::string& firmware);

struct ChannelRecord {
  unsigned channel = 0;      // 0 to 3 for CH1 to CH4
  Stamp read_at;
  uint16_t probe = 0;        // 1, 10, 100, 1000; 0 = not read
  uint32_t vscale = 0;       // volts per division in 10 uV; 0 = not read
  int16_t gnd_posi = 0;      // ground level in sample levels (1/25 division)
  std::string position;      // ground position in divisions, the instrument's text; empty =
                             // not read (then gnd_posi is no reading either)
  uint16_t coupling = 3;     // 0 DC, 1 AC, 2 GND, 3 not read
  uint16_t bandwidth = 2;    // 0 off, 1 on, 2 not read
  uint16_t invert = 2;       // 0 off, 1 on, 2 not read
  std::string time_scale;    // seconds per division, the instrument's text
  std::string main_posi;     // horizontal position in seconds, the instrument's text
  uint16_t trig_ch = 7;      // 0-3 CH1-CH4, 4 EXT, 5 EXT5, 6 LINE, 7 not read
  std::string trig_level;    // trigger level in volts, the instrument's text
  std::vector<int16_t> levels;  // the samples, kRecordLength of them
  size_t points = kRecordLength;  // the first `points` samples came; the rest never did
  std::string damage;        // why the block did not frame; empty when it did
  AcquisitionFields acquisition;
  InstrumentIdentity instrument;
  std::string setup;         // the instrument's whole setup at the read, as SET? answered it;
                             // empty when it was not asked or not answered
};

// "CH1" to "CH4" for channel index 0 to 3.
std::string channel_name(unsigned ch);

// The settings of the record as numbers; nothing for those not read or not readable.
std::optional<double> volts_per_div(const ChannelRecord& r);
std::optional<double> time_per_div(const ChannelRecord& r);
std::optional<double> horizontal_position(const ChannelRecord& r);
std::optional<double> trigger_level(const ChannelRecord& r);
std::optional<double> position_div(const ChannelRecord& r);
// The sample level of 0 V from the position as the instrument sent it (2.5 divisions are
// 62.5 levels; the screen's ground marker stands on the whole level gnd_posi); nothing when
// the position was not read.
std::optional<double> ground_level(const ChannelRecord& r);
// The record's scale; no volts without both the scale and the ground.
RecordScale record_scale(const ChannelRecord& r);
// Seconds from the trigger point to sample position `index` (fractional between samples);
// nothing when the time base or the horizontal position was not read.
std::optional<double> time_at(const ChannelRecord& r, double index);
// Volts of sample `index` above the channel's ground; nothing when the scale or the ground
// was not read or the sample never came.
std::optional<double> volts_at(const ChannelRecord& r, size_t index);
// Volts of sample level `level` above the channel's ground (a voltage cursor's); nothing when
// the scale or the ground position was not read.
std::optional<double> level_volts(const ChannelRecord& r, int level);
// How many samples a file saves: those that came, of a pair record its whole pairs.
size_t saved_points(const ChannelRecord& r);
// Sample i's volts as saved: nothing for a sample that never came, for a block that did not
// frame and when the scale or the ground was not read.
std::optional<double> saved_volts(const ChannelRecord& r, size_t i);
// Sample i's time from the trigger point; nothing when the time base was not read.
std::optional<double> sample_time(const ChannelRecord& r, size_t i);

// The one conversion behind every volts the host computes: a level over the ground level
// (ground_level's, exact) at a scale in 10 uV a division, with a single rounding.
inline double volts_of_level(double level, double ground, uint32_t vscale) {
  return (level - ground) * double(vscale) / 2.5e6;
}

}  // namespace records
