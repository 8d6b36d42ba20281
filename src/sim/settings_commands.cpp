// The simulated instrument's front-panel settings: set, checked against its ranges, kept and
// reported.
#include "sim/settings_commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/number_format.h"

namespace sim {

namespace {

// The step of a 1-x-y sequence nearest to `v` on a logarithmic scale, between `lo` and `hi`
// (both steps); nothing outside them.
std::optional<double> nearest_step(double v, const double (&mantissas)[3], double lo, double hi) {
  constexpr double kSlack = 1e-6;
  if (!(v > 0) || v < lo * (1 - kSlack) || v > hi * (1 + kSlack)) return std::nullopt;
  double best = lo, best_d = INFINITY;
  for (int e = -10; e <= 4; ++e)
    for (double m : mantissas) {
      const double step = m * std::pow(10.0, e);
      if (step < lo * (1 - kSlack) || step > hi * (1 + kSlack)) continue;
      const double d = std::fabs(std::log(v / step));
      if (d < best_d) best = step, best_d = d;
    }
  return best;
}

const double kVoltsMantissas[3] = {1.0, 2.0, 5.0};
const double kTimeMantissas[3] = {1.0, 2.5, 5.0};

// The vertical position's range in divisions at a scale at the input (the instrument keeps
// the position within 2 V of ground up to 200 mV a division, within 50 V above).
double position_limit(double input_volts_per_div) {
  return (input_volts_per_div <= 0.2 * (1 + 1e-6) ? 2.0 : 50.0) / input_volts_per_div;
}

bool on_off(const std::string& a, bool* out) {
  if (a == "ON" || a == "1") *out = true;
  else if (a == "OFF" || a == "0") *out = false;
  else return false;
  return true;
}

const char* on_off_text(bool b) { return b ? "ON" : "OFF"; }

const char* coupling_text(Coupling c) {
  return c == Coupling::AC ? "AC" : c == Coupling::GND ? "GND" : "DC";
}

// The trigger level's range: eight divisions either side of the screen's centre on a channel,
// the external inputs' own ranges; the line has no level to keep.
bool level_in_range(const Scenario& s, double level) {
  switch (s.trigger_source) {
    case TriggerSource::EXT: return std::fabs(level) <= 1.6;
    case TriggerSource::EXT5: return std::fabs(level) <= 8.0;
    case TriggerSource::LINE: return true;
    default: break;
  }
  const ChannelSetup& c = s.channel[static_cast<size_t>(s.trigger_source)];
  const double centre = -c.position * c.volts_per_div;
  return std::fabs(level - centre) <= 8.0 * c.volts_per_div * (1 + 1e-6);
}

bool periodic(SignalKind k) {
  return k == SignalKind::Sine || k == SignalKind::Square || k == SignalKind::Triangle ||
         k == SignalKind::Ramp;
}

}  // namespace

std::optional<double> volts_step(double volts, unsigned probe) {
  const auto at_input = nearest_step(volts / probe, kVoltsMantissas, 2e-3, 5.0);
  if (!at_input) return std::nullopt;
  return *at_input * probe;
}

std::optional<double> time_base_step(double seconds) {
  return nearest_step(seconds, kTimeMantissas, 2.5e-9, 50.0);
}

bool SettingsCommands::set_channel(size_t ch, const Command& c, int* event) {
  ChannelSetup& cs = s_.channel[ch];
  const std::string& a = c.argument;
  const std::string& field = c.header[1];
  const std::string key = "ch" + std::to_string(ch + 1) + ".";
  auto taken = [&](const char* name) {
    s_.unread.erase(key + name);
    return true;
  };
  auto refuse = [&](int code) {
    *event = code;
    return true;
  };
  if (mnemonic_is(field, "VOLts") || mnemonic_is(field, "SCAle")) {
    const auto v = number_argument(a);
    if (!v) return refuse(kIllegalParameter);
    const auto step = volts_step(*v, cs.probe);
    if (!step) return refuse(kDataOutOfRange);
    cs.volts_per_div = *step;
    return taken("scale");
  }
  if (mnemonic_is(field, "POSition")) {
    const auto v = number_argument(a);
    if (!v) return refuse(kIllegalParameter);
    const double limit = position_limit(cs.volts_per_div / cs.probe);
    if (std::fabs(*v) > limit * (1 + 1e-6)) return refuse(kDataOutOfRange);
    cs.position = std::round(*v * 100.0) / 100.0;
    return taken("position");
  }
  if (mnemonic_is(field, "COUPling")) {
    if (mnemonic_is(a, "DC")) cs.coupling = Coupling::DC;
    else if (mnemonic_is(a, "AC")) cs.coupling = Coupling::AC;
    else if (mnemonic_is(a, "GND")) cs.coupling = Coupling::GND;
    else return refuse(kIllegalParameter);
    return taken("coupling");
  }
  if (mnemonic_is(field, "BANdwidth")) {
    if (!on_off(a, &cs.bandwidth_limit)) return refuse(kIllegalParameter);
    return taken("bandwidth");
  }
  if (mnemonic_is(field, "INVert")) {
    if (!on_off(a, &cs.invert)) return refuse(kIllegalParameter);
    return taken("invert");
  }
  if (mnemonic_is(field, "PRObe")) {
    const auto v = number_argument(a);
    if (!v) return refuse(kIllegalParameter);
    for (unsigned p : {1u, 10u, 100u, 1000u})
      if (std::fabs(*v - p) < 1e-6 * p) {
        // The gain at the input stays: what a division means at the tip follows the probe.
        cs.volts_per_div = cs.volts_per_div / cs.probe * p;
        cs.probe = p;
        return taken("probe");
      }
    return refuse(kIllegalParameter);
  }
  return false;
}

bool SettingsCommands::set(const Command& c, uint64_t t_ns, int* event) {
  *event = 0;
  const std::string& a = c.argument;
  bool mine = false;
  auto refuse = [&](int code) {
    *event = code;
    return true;
  };
  if (c.header.size() == 2 && channel_word(c.header[0], s_.channels()) >= 0) {
    mine = set_channel(static_cast<size_t>(channel_word(c.header[0], s_.channels())), c, event);
  } else if (header_is(c, "HORizontal:MAIn:SCAle") || header_is(c, "HORizontal:SCAle")) {
    mine = true;
    const auto v = number_argument(a);
    const auto step = v ? time_base_step(*v) : std::nullopt;
    if (!v) refuse(kIllegalParameter);
    else if (!step) refuse(kDataOutOfRange);
    else {
      s_.time_per_div = *step;
      s_.unread.erase("horizontal.scale");
    }
  } else if (header_is(c, "HORizontal:MAIn:POSition") || header_is(c, "HORizontal:POSition")) {
    mine = true;
    const auto v = number_argument(a);
    // From the trigger at the record's end (five divisions before its centre) to 50 s after.
    if (!v) refuse(kIllegalParameter);
    else if (*v < -5.0 * s_.time_per_div * (1 + 1e-6) || *v > 50.0) refuse(kDataOutOfRange);
    else {
      s_.horizontal_position = *v;
      s_.unread.erase("horizontal.position");
    }
  } else if (header_is(c, "TRIGger:MAIn:LEVel")) {
    mine = true;
    const auto v = number_argument(a);
    if (!v) refuse(kIllegalParameter);
    else if (!level_in_range(s_, *v)) refuse(kDataOutOfRange);
    else {
      s_.trigger_level = *v;
      s_.unread.erase("trigger.level");
    }
  } else if (header_is(c, "TRIGger:MAIn:EDGE:SOUrce")) {
    mine = true;
    const std::pair<const char*, TriggerSource> words[] = {
        {"CH1", TriggerSource::CH1}, {"CH2", TriggerSource::CH2},   {"CH3", TriggerSource::CH3},
        {"CH4", TriggerSource::CH4}, {"EXT5", TriggerSource::EXT5}, {"EXT", TriggerSource::EXT},
        {"LINE", TriggerSource::LINE}};
    refuse(kIllegalParameter);
    for (const auto& [w, t] : words)
      if (a == w) {
        s_.trigger_source = t;
        s_.unread.erase("trigger.source");
        *event = 0;
        break;
      }
  } else if (header_is(c, "TRIGger:MAIn:EDGE:SLOpe")) {
    mine = true;
    if (mnemonic_is(a, "RISe")) s_.trigger_falling = false;
    else if (mnemonic_is(a, "FALL")) s_.trigger_falling = true;
    else refuse(kIllegalParameter);
  } else if (header_is(c, "AUTOSet")) {
    mine = true;
    if (mnemonic_is(a, "EXECute")) autoset(t_ns);
    else refuse(kIllegalParameter);
    return true;
  }
  if (mine && *event == 0) changed(t_ns);
  return mine;
}

void SettingsCommands::changed(uint64_t t_ns) {
  signals_ = SignalGenerator(s_);
  acq_.set_time_base(s_.time_per_div, t_ns);
}

void SettingsCommands::autoset(uint64_t t_ns) {
  // As the instrument's own autoset: each displayed channel's signal over about four
  // divisions from the centre, a few periods of the first periodic one across the screen,
  // an edge trigger on it at its middle, rising, auto, and sample acquisitions.
  int source = -1;
  for (size_t ch = 0; ch < 4; ++ch) {
    ChannelSetup& c = s_.channel[ch];
    if (!c.on) continue;
    if (c.coupling == Coupling::GND) c.coupling = Coupling::DC;
    c.invert = false;
    c.bandwidth_limit = false;
    const double mean = c.coupling == Coupling::DC ? c.offset : 0.0;
    const double span = std::fabs(mean) + c.amplitude + 3.0 * c.noise;
    double scale = 5.0 * c.probe;
    for (int e = -3; e <= 0; ++e)
      for (double m : kVoltsMantissas) {
        const double v = m * std::pow(10.0, e) * c.probe;
        if (v >= 2e-3 * c.probe && v < scale && span <= 3.5 * v) scale = v;
      }
    c.volts_per_div = scale;
    c.position = 0.0;
    if (source < 0 && periodic(c.signal)) source = static_cast<int>(ch);
  }
  if (source >= 0) {
    const ChannelSetup& c = s_.channel[static_cast<size_t>(source)];
    // The fastest time base that shows two periods or more.
    const double period = 1.0 / c.frequency;
    double tb = 50.0;
    for (int e = -9; e <= 1; ++e)
      for (double m : kTimeMantissas) {
        const double t = m * std::pow(10.0, e);
        if (t >= 2.5e-9 * (1 - 1e-6) && t < tb && 10.0 * t >= 2.0 * period) tb = t;
      }
    s_.time_per_div = tb;
    s_.trigger_source = static_cast<TriggerSource>(source);
    s_.trigger_level = c.coupling == Coupling::DC ? c.offset : 0.0;
  }
  s_.horizontal_position = 0.0;
  s_.trigger_falling = false;
  s_.acquire.normal_trigger = false;
  acq_.set_normal_trigger(false, t_ns);
  acq_.set_mode(AcquireMode::Sample, t_ns);
  s_.unread.clear();
  changed(t_ns);
  acq_.set_running(true, t_ns);
}

const char* SettingsCommands::trigger_state(uint64_t t_ns) {
  if (!acq_.running(t_ns)) return "SAVE";
  if (s_.time_per_div >= 0.1 * (1 - 1e-6)) return "SCAN";
  const double wait = s_.acquire.trigger_wait_ms;
  const bool comes = wait >= 0 && (s_.acquire.normal_trigger ||
                                   wait * 1e6 < double(AcquisitionSystem::kAutoTimeoutNs));
  if (comes) return "TRIGGER";
  return s_.acquire.normal_trigger ? "READY" : "AUTO";
}

std::optional<Reply> SettingsCommands::query(const Command& c, uint64_t t_ns,
                                             const NumberStyle& n) {
  if (c.header.size() == 2 && channel_word(c.header[0], s_.channels()) >= 0) {
    const size_t ch = static_cast<size_t>(channel_word(c.header[0], s_.channels()));
    const ChannelSetup& cs = s_.channel[ch];
    const std::string head = ":" + c.header[0];
    const std::string& f = c.header[1];
    if (mnemonic_is(f, "VOLts")) return Reply{head, {{"VOLTS", format_number(cs.volts_per_div, n)}}};
    if (mnemonic_is(f, "SCAle")) return Reply{head, {{"SCALE", format_number(cs.volts_per_div, n)}}};
    if (mnemonic_is(f, "POSition"))
      return Reply{head, {{"POSITION", format_number(cs.position, n)}}};
    if (mnemonic_is(f, "COUPling")) return Reply{head, {{"COUPLING", coupling_text(cs.coupling)}}};
    if (mnemonic_is(f, "BANdwidth"))
      return Reply{head, {{"BANDWIDTH", on_off_text(cs.bandwidth_limit)}}};
    if (mnemonic_is(f, "INVert")) return Reply{head, {{"INVERT", on_off_text(cs.invert)}}};
    if (mnemonic_is(f, "PRObe"))
      return Reply{head, {{"PROBE", s_.firmware == Firmware::Old ? std::to_string(cs.probe)
                                                                 : format_number(cs.probe, n)}}};
    return std::nullopt;
  }
  if (header_is(c, "HORizontal:MAIn:SCAle") || header_is(c, "HORizontal:SCAle"))
    return Reply{":HORIZONTAL:MAIN", {{"SCALE", format_number(s_.time_per_div, n)}}};
  if (header_is(c, "HORizontal:MAIn:POSition") || header_is(c, "HORizontal:POSition"))
    return Reply{":HORIZONTAL:MAIN", {{"POSITION", format_number(s_.horizontal_position, n)}}};
  if (header_is(c, "TRIGger:MAIn:EDGE:SLOpe"))
    return Reply{":TRIGGER:MAIN:EDGE", {{"SLOPE", s_.trigger_falling ? "FALL" : "RISE"}}};
  if (header_is(c, "TRIGger:MAIn:EDGE"))
    return Reply{":TRIGGER:MAIN:EDGE",
                 {{"SOURCE", trigger_source_name(s_.trigger_source)},
                  {"COUPLING", "DC"},
                  {"SLOPE", s_.trigger_falling ? "FALL" : "RISE"}}};
  if (header_is(c, "TRIGger:STATE")) return Reply{":TRIGGER", {{"STATE", trigger_state(t_ns)}}};
  return std::nullopt;
}

}  // namespace sim
