// Reply texts of the simulated instrument.
#include "sim/replies.h"

namespace sim {

namespace {

const char* on_off(bool b) { return b ? "ON" : "OFF"; }

const char* coupling_name(Coupling c) {
  switch (c) {
    case Coupling::DC: return "DC";
    case Coupling::AC: return "AC";
    case Coupling::GND: return "GND";
  }
  return "DC";
}

const char* parity_name(pc::Parity p) {
  switch (p) {
    case pc::Parity::Odd: return "ODD";
    case pc::Parity::Even: return "EVEN";
    default: return "NONE";
  }
}

// The fields of `all` named `field`, under its header.
Reply field_reply(const Reply& all, std::string_view field) {
  Reply r{all.header, {}};
  for (const auto& f : all.fields)
    if (f.first == field) r.fields.push_back(f);
  return r;
}

const char* mode_name(AcquireMode m) {
  switch (m) {
    case AcquireMode::Sample: return "SAMPLE";
    case AcquireMode::PeakDetect: return "PEAKDETECT";
    case AcquireMode::Average: return "AVERAGE";
  }
  return "SAMPLE";
}

std::string_view last_keyword(std::string_view key) {
  size_t colon = key.rfind(':');
  return colon == std::string_view::npos ? key : key.substr(colon + 1);
}

}  // namespace

std::string short_keywords(std::string_view path) {
  // The short forms of the keywords the replies use (the upper-case part of each mnemonic).
  static const std::pair<const char*, const char*> forms[] = {
      {"SELECT", "SEL"},          {"CURRENTPROBE", "CURRENTPRO"}, {"PROBE", "PRO"},
      {"SCALE", "SCA"},           {"POSITION", "POS"},            {"COUPLING", "COUP"},
      {"BANDWIDTH", "BAN"},       {"INVERT", "INV"},              {"HORIZONTAL", "HOR"},
      {"MAIN", "MAI"},            {"VIEW", "VIE"},                {"RECORDLENGTH", "RECO"},
      {"DELAY", "DEL"},           {"TRIGGER", "TRIG"},            {"LEVEL", "LEV"},
      {"SOURCE", "SOU"},          {"HOLDOFF", "HOLD"},            {"VALUE", "VAL"},
      {"SLOPE", "SLO"},           {"MODE", "MOD"},                {"ACQUIRE", "ACQ"},
      {"STOPAFTER", "STOPA"},     {"NUMAVG", "NUMAV"},            {"NUMACQ", "NUMAC"},
      {"WFMPRE", "WFMP"},         {"BYT_NR", "BYT_N"},            {"BIT_NR", "BIT_N"},
      {"ENCDG", "ENC"},           {"BN_FMT", "BN_F"},             {"BYT_OR", "BYT_O"},
      {"NR_PT", "NR_P"},          {"WFID", "WFI"},                {"PT_FMT", "PT_F"},
      {"XINCR", "XIN"},           {"PT_OFF", "PT_O"},             {"XZERO", "XZE"},
      {"XUNIT", "XUN"},           {"YMULT", "YMU"},               {"YZERO", "YZE"},
      {"YOFF", "YOF"},            {"YUNIT", "YUN"},               {"DATA", "DAT"},
      {"START", "STAR"},          {"WIDTH", "WID"},               {"CURVE", "CURV"},
      {"BAUD", "BAU"},            {"PARITY", "PAR"},              {"TRANSMIT", "TRAN"},
      {"TERMINATOR", "TERM"},     {"HARDFLAGGING", "HARDF"},      {"SOFTFLAGGING", "SOFTF"},
      {"HEADER", "HEAD"},         {"VERBOSE", "VERB"},            {"EVMSG", "EVM"},
      {"ALLEV", "ALLE"},          {"VOLTS", "VOL"}};
  std::string out;
  size_t from = 0;
  while (from <= path.size()) {
    size_t colon = path.find(':', from);
    if (colon == std::string_view::npos) colon = path.size();
    const std::string_view word = path.substr(from, colon - from);
    std::string_view shorter = word;
    for (const auto& [full, brief] : forms)
      if (word == full) shorter = brief;
    out.append(shorter);
    if (colon < path.size()) out += ':';
    from = colon + 1;
  }
  return out;
}

std::string render(const Reply& r, std::string_view missing, ReplyStyle style) {
  std::string out;
  bool first = true;
  if (!style.header) {
    // The values alone; a reply that is a bare text (*IDN?, *OPC?) stays as it is.
    if (r.fields.empty()) return r.header;
    for (const auto& [key, value] : r.fields) {
      if (!missing.empty() && last_keyword(key) == missing) continue;
      if (!first) out += ";";
      out += value;
      first = false;
    }
    return out;
  }
  auto keyword = [&](std::string_view k) {
    return style.verbose || r.fields.empty() ? std::string(k) : short_keywords(k);
  };
  out = keyword(r.header);
  for (const auto& [key, value] : r.fields) {
    if (!missing.empty() && last_keyword(key) == missing) continue;
    if (!(first && key.front() == ':')) out += first ? ":" : ";";
    out += keyword(key);
    if (!value.empty()) out += " " + value;
    first = false;
  }
  return out;
}

Reply select_reply(const Scenario& s) {
  Reply r{":SELECT", {}};
  // A two-channel model names its two channels and two references alone.
  const size_t channels = s.channels();
  for (size_t ch = 0; ch < channels; ++ch)
    r.fields.emplace_back("CH" + std::to_string(ch + 1), s.channel[ch].on ? "1" : "0");
  r.fields.emplace_back("MATH", s.waveforms.math_shown ? "1" : "0");
  for (size_t i = 0; i < channels; ++i)
    r.fields.emplace_back(std::string("REF") + char('A' + i), s.waveforms.ref[i].shown ? "1" : "0");
  return r;
}

namespace {

// Adds a field unless the setting behind it (`key`) was never read.
void add(Reply& r, const Scenario& s, const std::string& key, std::string field,
         std::string value) {
  if (s.unread.count(key) == 0) r.fields.emplace_back(std::move(field), std::move(value));
}

}  // namespace

Reply channel_reply(const Scenario& s, size_t ch, const NumberStyle& n) {
  const ChannelSetup& c = s.channel[ch];
  const std::string k = "ch" + std::to_string(ch + 1) + ".";
  Reply r{":CH" + std::to_string(ch + 1), {}};
  if (s.firmware == Firmware::Old) {
    add(r, s, k + "probe", "PROBE", std::to_string(c.probe));
  } else {
    add(r, s, k + "probe", "PROBE", format_number(c.probe, n));
    add(r, s, k + "probe", "CURRENTPROBE", format_number(c.probe, n));
  }
  add(r, s, k + "scale", "SCALE", format_number(c.volts_per_div, n));
  add(r, s, k + "position", "POSITION", format_number(c.position, n));
  add(r, s, k + "coupling", "COUPLING", coupling_name(c.coupling));
  add(r, s, k + "bandwidth", "BANDWIDTH", on_off(c.bandwidth_limit));
  add(r, s, k + "invert", "INVERT", on_off(c.invert));
  return r;
}

Reply horizontal_main_reply(const Scenario& s, const NumberStyle& n) {
  Reply r{":HORIZONTAL:MAIN", {}};
  add(r, s, "horizontal.scale", "SCALE", format_number(s.time_per_div, n));
  add(r, s, "horizontal.position", "POSITION", format_number(s.horizontal_position, n));
  return r;
}

Reply horizontal_reply(const Scenario& s, const NumberStyle& n) {
  Reply r{":HORIZONTAL", {{"VIEW", "MAIN"}, {"RECORDLENGTH", "2500"}}};
  add(r, s, "horizontal.scale", "MAIN:SCALE", format_number(s.time_per_div, n));
  add(r, s, "horizontal.position", "POSITION", format_number(s.horizontal_position, n));
  r.fields.emplace_back(":HORIZONTAL:DELAY:SCALE", format_number(s.time_per_div, n));
  r.fields.emplace_back("POSITION", format_number(0.0, n));
  return r;
}

Reply trigger_source_reply(const Scenario& s) {
  Reply r{":TRIGGER:MAIN:EDGE", {}};
  add(r, s, "trigger.source", "SOURCE", trigger_source_name(s.trigger_source));
  return r;
}

Reply trigger_level_reply(const Scenario& s, const NumberStyle& n) {
  Reply r{":TRIGGER:MAIN", {}};
  add(r, s, "trigger.level", "LEVEL", format_number(s.trigger_level, n));
  return r;
}

Reply trigger_reply(const Scenario& s, const NumberStyle& n) {
  Reply r{":TRIGGER:MAIN", {{"MODE", s.acquire.normal_trigger ? "NORMAL" : "AUTO"}, {"TYPE", "EDGE"}}};
  add(r, s, "trigger.level", "LEVEL", format_number(s.trigger_level, n));
  r.fields.emplace_back("HOLDOFF:VALUE", format_number(5.0e-7, n));
  add(r, s, "trigger.source", "EDGE:SOURCE", trigger_source_name(s.trigger_source));
  r.fields.emplace_back("COUPLING", "DC");
  r.fields.emplace_back("SLOPE", s.trigger_falling ? "FALL" : "RISE");
  return r;
}

Reply rs232_reply(const LinkSettings& l) {
  return Reply{":RS232",
               {{"BAUD", std::to_string(l.baud)},
                {"SOFTFLAGGING", on_off(l.soft_flagging)},
                {"HARDFLAGGING", on_off(l.hard_flagging)},
                {"PARITY", parity_name(l.parity)},
                {"TRANSMIT:TERMINATOR", terminator_name(l.terminator)}}};
}

Reply rs232_field_reply(const LinkSettings& l, std::string_view field) {
  return field_reply(rs232_reply(l), field);
}

Reply acquire_reply(const AcquireState& a) {
  return Reply{":ACQUIRE",
               {{"STOPAFTER", a.stop_after_sequence ? "SEQUENCE" : "RUNSTOP"},
                {"STATE", a.running ? "1" : "0"},
                {"MODE", mode_name(a.mode)},
                {"NUMAVG", std::to_string(a.numavg)}}};
}

Reply acquire_field_reply(const AcquireState& a, std::string_view field) {
  if (field == "NUMACQ") return Reply{":ACQUIRE", {{"NUMACQ", std::to_string(a.numacq)}}};
  return field_reply(acquire_reply(a), field);
}

Reply preamble_reply(const Scenario& s, size_t ch, AcquireMode mode, const BlockFormat& f,
                     const NumberStyle& n) {
  const ChannelSetup& c = s.channel[ch];
  const double dt = s.time_per_div / 250.0;
  const char* mode_text = mode == AcquireMode::PeakDetect ? "Peak Detect mode"
                          : mode == AcquireMode::Average  ? "Average mode"
                                                          : "Sample mode";
  const std::string wfid = "\"Ch" + std::to_string(ch + 1) + ", " + coupling_name(c.coupling) +
                           " coupling, " + format_number(c.volts_per_div, n) + " V/div, " +
                           format_number(s.time_per_div, n) + " s/div, 2500 points, " +
                           mode_text + "\"";
  WaveformPreamble p;
  p.envelope = mode == AcquireMode::PeakDetect;
  p.wfid = wfid.substr(1, wfid.size() - 2);
  p.xincr = dt;
  p.xzero = s.horizontal_position - 1250.0 * dt;
  p.ymult = c.volts_per_div / 25.0;
  p.yoff = c.position * 25.0;
  return waveform_preamble_reply(p, f, n);
}

Reply waveform_preamble_reply(const WaveformPreamble& p, const BlockFormat& f, const NumberStyle& n) {
  return Reply{":WFMPRE",
               {{"BYT_NR", std::to_string(f.width)},
                {"BIT_NR", std::to_string(8 * f.width)},
                {"ENCDG", f.ascii ? "ASC" : "BIN"},
                {"BN_FMT", f.positive ? "RP" : "RI"},
                {"BYT_OR", "MSB"},
                {"NR_PT", std::to_string(p.points)},
                {"WFID", "\"" + p.wfid + "\""},
                {"PT_FMT", p.envelope ? "ENV" : "Y"},
                {"XINCR", format_number(p.xincr, n)},
                {"PT_OFF", std::to_string(p.pt_off)},
                {"XZERO", format_number(p.xzero, n)},
                {"XUNIT", "\"" + p.xunit + "\""},
                {"YMULT", format_number(p.ymult, n)},
                {"YZERO", format_number(p.yzero, n)},
                {"YOFF", format_number(p.yoff, n)},
                {"YUNIT", "\"" + p.yunit + "\""}}};
}

Reply preamble_field_reply(const Scenario& s, size_t ch, AcquireMode mode, const BlockFormat& f,
                           const NumberStyle& n, std::string_view field, std::string_view path) {
  Reply r = field_reply(preamble_reply(s, ch, mode, f, n), field);
  if (!path.empty()) r.header += ":" + std::string(path.substr(0, path.size() - 1));
  return r;
}

const char* terminator_text(Terminator t) {
  switch (t) {
    case Terminator::CR: return "\r";
    case Terminator::LF: return "\n";
    case Terminator::CRLF: return "\r\n";
    case Terminator::LFCR: return "\n\r";
  }
  return "\r";
}

const char* terminator_name(Terminator t) {
  switch (t) {
    case Terminator::CR: return "CR";
    case Terminator::LF: return "LF";
    case Terminator::CRLF: return "CRLF";
    case Terminator::LFCR: return "LFCR";
  }
  return "CR";
}

const char* trigger_source_name(TriggerSource t) {
  switch (t) {
    case TriggerSource::CH1: return "CH1";
    case TriggerSource::CH2: return "CH2";
    case TriggerSource::CH3: return "CH3";
    case TriggerSource::CH4: return "CH4";
    case TriggerSource::EXT: return "EXT";
    case TriggerSource::EXT5: return "EXT5";
    case TriggerSource::LINE: return "LINE";
  }
  return "CH1";
}

}  // namespace sim
