// Automatic measurements of one channel's record, and between two channels, over a gate (a
// range of samples). Only the samples that came are measured: callers pass the count that
// came, never the record's length when a read was cut short.
//
// Levels: top and base are the levels that the upper and the lower half of the range between
// minimum and maximum hold (a histogram), where one holds a clear share of the half's
// samples; otherwise (a sine, a triangle, noise) the maximum and the minimum. Amplitude is
// top minus base. Edges are found between the 10 % and the 90 % level of the amplitude: a
// rising edge is the way from below 10 % to 90 % or above, its times the last crossing of
// 10 % and of 50 % on the way and the crossing of 90 % at its end, each interpolated between
// the samples on either side. Noise on a level that stays within 10 % of the amplitude adds
// no edge, and an edge that the record cuts (already under way at its start, unfinished at
// its end) is not counted. A shape without levels of its own has its edges found nearer to
// 50 % (0.8 of its AC RMS either side), clear of the noise that made its extremes.
//
// Rise and fall time, the pulse widths and the period are the means over every whole edge,
// pulse and period in the gate (a gate around one of them measures that one); cycle mean and
// cycle RMS cover the whole periods from the first to the last crossing of 50 % in the
// direction the period was measured in. A measurement that cannot be made (a scale not read,
// no whole period, no edge, too few samples, a swing of less than 3 levels) is left empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/instrument_facts.h"

namespace records {

constexpr double kLevelsPerDivision = base::kLevelsPerDivision;

// How sample levels turn into volts and sample indexes into seconds.
struct RecordScale {
  std::optional<double> volts_per_div;     // nothing when not read
  double ground_level = 0;                 // sample level of 0 V (62.5 for 2.5 divisions)
  std::optional<double> sample_interval_s; // nothing when the time base was not read
};

// The samples [first, end) of a record; an end past the samples measured stops at them.
struct Gate {
  size_t first = 0;
  size_t end = SIZE_MAX;
};

struct Measurements {
  std::optional<double> min_v, max_v, vpp_v, top_v, base_v, amplitude_v;
  std::optional<double> mean_v, rms_v, cycle_mean_v, cycle_rms_v;
  std::optional<double> frequency_hz, period_s, rise_s, fall_s;
  std::optional<double> positive_width_s, negative_width_s, positive_duty_pct, overshoot_pct;
  // Where every rising and falling edge crosses 50 %, in samples from the record's start, and
  // the period in samples (for the figures between channels).
  std::vector<double> rises_at, falls_at;
  std::optional<double> period_samples;
};

// Mean time between rising crossings of 50 %, in samples (falling ones where fewer than two
// rising ones are found). Nothing when there is no whole period.
std::optional<double> period_in_samples(const int16_t* levels, size_t n);

// The measurements of the first n levels of a record, within `gate`.
Measurements measure(const int16_t* levels, size_t n, const RecordScale& scale, Gate gate = {});
// The same for a trace in volts (a computed one): `resolution_v` is its smallest step, the
// width of the histogram's bins; the swing must be 3 of them for edges.
Measurements measure_volts(const double* volts, size_t n, double resolution_v,
                           std::optional<double> sample_interval_s, Gate gate = {});

enum class Edge { Rising, Falling };

struct BetweenChannels {
  std::optional<double> delay_s;    // from the first channel's first edge to the second's
                                    // nearest edge; never more than a period of the first
  std::optional<double> phase_deg;  // that delay in degrees of the first channel's period,
                                    // -180 (exclusive) to 180; none past half a period
};

// Delay and phase of `b` against `a`: from a's first 50 % crossing of `edge` in the gate it
// was measured over to b's crossing of `edge` nearest to it (the later of two as near); both
// records share the time base `sample_interval_s`.
BetweenChannels measure_between(const Measurements& a, const Measurements& b, Edge edge,
                                std::optional<double> sample_interval_s);

// Every measurement of one channel: its name in files, its short label, its unit and where
// it is held. The CSV writes them in this order.
struct MeasurementField {
  const char* name;    // "rise_time_s"
  const char* label;   // "Rise"
  const char* unit;    // "s", "V", "Hz", "%"
  std::optional<double> Measurements::*value;
};
constexpr size_t kMeasurementFields = 18;
extern const std::array<MeasurementField, kMeasurementFields> kMeasurementTable;
// The field of that name; nothing for a name not in the table.
const MeasurementField* measurement_field(const char* name);

// A value as the instrument shows it: `digits` significant digits (three unless asked) with
// an engineering prefix ("1.56V", "-160mV", "1.00kHz", "500us"); percent and degrees
// ("deg") without a prefix ("25.0%"). An empty text for nothing.
std::string engineering_text(const std::optional<double>& v, const char* unit, int digits = 3);

}  // namespace records
