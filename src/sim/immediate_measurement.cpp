// The instrument measuring its own signal, and its MEASUrement:IMMed commands.
#include "sim/immediate_measurement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/command_syntax.h"
#include "sim/instrument.h"

namespace sim {
namespace {

struct Type {
  const char* mnemonic;   // short part in capitals
  const char* name;       // long form, as the queries answer it
};
constexpr Type kTypes[] = {{"FREQuency", "FREQUENCY"}, {"PERIod", "PERIOD"}, {"MEAN", "MEAN"},
                           {"PK2pk", "PK2PK"},         {"CRMs", "CRMS"},     {"MINImum", "MINIMUM"},
                           {"MAXImum", "MAXIMUM"},     {"RISe", "RISE"},     {"FALL", "FALL"},
                           {"PWIdth", "PWIDTH"},       {"NWIdth", "NWIDTH"}};

bool periodic(SignalKind k) {
  return k == SignalKind::Sine || k == SignalKind::Square || k == SignalKind::Triangle ||
         k == SignalKind::Ramp;
}

// Its 10-90 % rising time and its part of the period above the middle, of the shape itself.
double rise_of(const ChannelSetup& c, double period) {
  switch (c.signal) {
    case SignalKind::Square: return c.edge > 0 ? c.edge : kNoMeasurement;
    case SignalKind::Sine: return 2.0 * std::asin(0.8) / (2.0 * M_PI) * period;
    case SignalKind::Triangle: return 0.4 * period;
    case SignalKind::Ramp: return 0.8 * period;
    default: return kNoMeasurement;
  }
}
double fall_of(const ChannelSetup& c, double period) {
  return c.signal == SignalKind::Ramp ? kNoMeasurement : rise_of(c, period);
}
double high_share(const ChannelSetup& c) { return c.signal == SignalKind::Square ? c.duty / 100.0 : 0.5; }

}  // namespace

std::string_view measurement_type(std::string_view word) {
  for (const Type& t : kTypes)
    if (mnemonic_is(word, t.mnemonic)) return t.name;
  return {};
}

double measure_true(const Scenario& s, const SignalGenerator& g, size_t ch, std::string_view type,
                    double trigger_s) {
  if (ch >= s.channels() || !s.channel[ch].on || !s.channel[ch].saved.empty()) return kNoMeasurement;
  const ChannelSetup& c = s.channel[ch];
  const double dt = s.time_per_div / 250.0;
  const double start = trigger_s - g.trigger_index() * dt;
  const double span = double(kRecordLength) * dt;
  const bool cycles = periodic(c.signal) && c.coupling != Coupling::GND && c.amplitude > 0 &&
                      c.frequency * span >= 1.0;
  const double period = cycles ? 1.0 / c.frequency : 0.0;
  if (type == "FREQUENCY") return cycles ? c.frequency : kNoMeasurement;
  if (type == "PERIOD") return cycles ? period : kNoMeasurement;
  if (type == "RISE" || type == "FALL") {
    if (!cycles) return kNoMeasurement;
    const bool rising = (type == "RISE") != c.invert;
    return rising ? rise_of(c, period) : fall_of(c, period);
  }
  if (type == "PWIDTH" || type == "NWIDTH") {
    if (!cycles) return kNoMeasurement;
    const double high = high_share(c) * period;
    return (type == "PWIDTH") != c.invert ? high : period - high;
  }
  // The volts over the record's span, ten points to a sample interval; the cycle RMS over
  // its whole periods.
  const size_t n = kRecordLength * 10;
  const double step = span / double(n);
  double lo = INFINITY, hi = -INFINITY, sum = 0, squares = 0;
  size_t in_cycles = 0;
  const double cycle_end = cycles ? start + std::floor(span / period) * period : start;
  for (size_t i = 0; i < n; ++i) {
    const double t = start + (double(i) + 0.5) * step;
    const double v = g.clean_volts(ch, t);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
    if (t < cycle_end) {
      squares += v * v;
      ++in_cycles;
    }
  }
  if (type == "MEAN") return sum / double(n);
  if (type == "PK2PK") return hi - lo;
  if (type == "MINIMUM") return lo;
  if (type == "MAXIMUM") return hi;
  if (type == "CRMS") return in_cycles ? std::sqrt(squares / double(in_cycles)) : kNoMeasurement;
  return kNoMeasurement;
}

bool Instrument::run_measurement_query(const Command& c, uint64_t t_ns, Message* m) {
  if (header_is(c, "MEASUrement:IMMed:VALue")) {
    const double trigger = signals_.trigger_time(acq_.shown(t_ns).last);
    const double v = measure_true(s_, signals_, measure_source_, measure_type_, trigger);
    const std::string text =
        v == kNoMeasurement ? "9.9E37" : format_number(v, NumberStyle{3, NumberFault::None});
    return add_reply(m, Reply{":MEASUREMENT:IMMED", {{"VALUE", text}}});
  }
  if (header_is(c, "MEASUrement:IMMed:TYPe"))
    return add_reply(m, Reply{":MEASUREMENT:IMMED", {{"TYPE", measure_type_}}});
  if (header_is(c, "MEASUrement:IMMed:SOUrce"))
    return add_reply(m, Reply{":MEASUREMENT:IMMED",
                              {{"SOURCE", "CH" + std::to_string(measure_source_ + 1)}}});
  return false;
}

bool Instrument::run_measurement_set(const Command& c) {
  if (header_is(c, "MEASUrement:IMMed:SOUrce")) {
    const int ch = channel_word(c.argument, s_.channels());
    if (ch < 0) return false;
    measure_source_ = size_t(ch);
    return true;
  }
  if (header_is(c, "MEASUrement:IMMed:TYPe")) {
    const std::string_view type = measurement_type(c.argument);
    if (type.empty()) return false;
    measure_type_ = std::string(type);
    return true;
  }
  return false;
}

}  // namespace sim
