// The instrument's own measurement (MEASUrement:IMMed) of a channel: what it measures of its
// true signal over the record's span, without the screen's clipping, the ADC's levels or the
// noise, so that a read whose samples lost part of the signal (clipped at the screen's edge)
// measures otherwise in the viewer. 9.9E37, as the instrument answers, where it has no value:
// a type it does not measure of that signal, less than a whole period in the record, a
// channel not displayed or a saved record it serves in place of a signal.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "sim/scenario.h"
#include "sim/signals.h"

namespace sim {

// The answer the instrument gives where it cannot measure.
constexpr double kNoMeasurement = 9.9e37;

// The type's long form ("FREQUENCY", "PK2PK", ...) of a word in its long or short form; empty
// for a type it does not know.
std::string_view measurement_type(std::string_view word);

// Channel `ch`'s `type` (long form) over the record that acquisition triggers at
// `trigger_s` spans; kNoMeasurement where there is none.
double measure_true(const Scenario& s, const SignalGenerator& g, size_t ch, std::string_view type,
                    double trigger_s);

}  // namespace sim
