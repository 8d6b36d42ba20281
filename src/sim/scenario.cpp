// Scenario defaults and the parser of scenario files and command-line overrides.
#include "sim/scenario.h"

#include "base/file_access.h"
#include "base/text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

Scenario::Scenario() {
  // Four bands of the screen, top to bottom: CH1 a sine, CH2 a square, CH3 a triangle,
  // CH4 a noisy sine. CH1 carries the trigger.
  ChannelSetup& c1 = channel[0];
  c1.signal = SignalKind::Sine;
  c1.amplitude = 0.8;
  c1.frequency = 1000.0;
  c1.volts_per_div = 1.0;
  c1.position = 2.5;

  ChannelSetup& c2 = channel[1];
  c2.signal = SignalKind::Square;
  c2.amplitude = 0.5;
  c2.offset = 0.5;
  c2.frequency = 2500.0;
  c2.volts_per_div = 0.5;
  c2.position = 0.2;

  ChannelSetup& c3 = channel[2];
  c3.probe = 1;
  c3.signal = SignalKind::Triangle;
  c3.amplitude = 0.16;
  c3.frequency = 500.0;
  c3.volts_per_div = 0.2;
  c3.position = -1.2;

  ChannelSetup& c4 = channel[3];
  c4.signal = SignalKind::Sine;
  c4.amplitude = 0.04;
  c4.frequency = 1500.0;
  c4.noise = 0.008;
  c4.volts_per_div = 0.05;
  c4.position = -3.0;
  c4.coupling = Coupling::AC;
}

namespace {

// A value that does not fit its key; the caller adds the key and the value to the message.
struct BadValue {
  std::string expected;
};

std::vector<std::string> split_list(std::string_view v) {
  std::vector<std::string> items;
  for (std::string_view item : base::split(v, ','))
    if (!base::trim(item).empty()) items.push_back(base::to_lower(base::trim(item)));
  return items;
}

// A field of the identity answer: printable text without the commas that part its fields.
std::string parse_identity_field(std::string_view v, size_t longest, bool commas) {
  if (v.empty() || v.size() > longest) throw BadValue{"1 to " + std::to_string(longest) + " characters"};
  for (char c : v)
    if (c < 0x20 || c > 0x7E || (c == ',' && !commas) || c == ';')
      throw BadValue{commas ? "printable text without ';'" : "printable text without ',' or ';'"};
  return std::string(v);
}

bool parse_bool(std::string_view v) {
  std::string w = base::to_lower(v);
  if (w == "on" || w == "1" || w == "true" || w == "yes") return true;
  if (w == "off" || w == "0" || w == "false" || w == "no") return false;
  throw BadValue{"on or off"};
}

double parse_double(std::string_view v, double lo, double hi, const char* expected) {
  std::string text(v);
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
      !std::isfinite(d) || d < lo || d > hi)
    throw BadValue{expected};
  return d;
}

uint64_t parse_unsigned(std::string_view v, uint64_t lo, uint64_t hi, const char* expected) {
  std::string text(v);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw BadValue{expected};
  errno = 0;
  unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE || n < lo || n > hi) throw BadValue{expected};
  return n;
}

template <typename E, size_t N>
E parse_word(std::string_view v, const std::pair<const char*, E> (&words)[N],
             const char* expected) {
  std::string w = base::to_lower(v);
  for (const auto& [name, value] : words)
    if (w == name) return value;
  throw BadValue{expected};
}

const std::pair<const char*, Terminator> kTerminatorWords[] = {
    {"cr", Terminator::CR}, {"lf", Terminator::LF}, {"crlf", Terminator::CRLF},
    {"lfcr", Terminator::LFCR}};

unsigned parse_line_ends(std::string_view v) {
  unsigned mask = 0;
  for (const std::string& item : split_list(v)) {
    if (item == "all") {
      mask |= kAllLineEnds;
      continue;
    }
    mask |= line_end_bit(parse_word(item, kTerminatorWords, "a list of cr, lf, crlf, lfcr"));
  }
  if (mask == 0) throw BadValue{"a list of cr, lf, crlf, lfcr"};
  return mask;
}

unsigned parse_scope(std::string_view v) {
  const std::pair<const char*, unsigned> words[] = {
      {"wakeup", kScopeWakeup}, {"replies", kScopeReplies}, {"curve", kScopeCurve},
      {"hardcopy", kScopeHardcopy}, {"all", kScopeAll}};
  unsigned mask = 0;
  for (const std::string& item : split_list(v))
    mask |= parse_word(item, words, "a list of wakeup, replies, curve, hardcopy");
  if (mask == 0) throw BadValue{"a list of wakeup, replies, curve, hardcopy"};
  return mask;
}

using ScenarioSetter = void (*)(Scenario&, std::string_view);
using ChannelSetter = void (*)(ChannelSetup&, std::string_view);

struct Key {
  const char* name;
  const char* values;
  const char* meaning;
  ScenarioSetter set;
};

struct ChannelKey {
  const char* field;
  const char* values;
  const char* meaning;
  ChannelSetter set;
};

const ChannelKey kChannelKeys[] = {
    {"on", "on|off", "channel displayed",
     [](ChannelSetup& c, std::string_view v) { c.on = parse_bool(v); }},
    {"probe", "1|10|100|1000", "probe attenuation",
     [](ChannelSetup& c, std::string_view v) {
       const std::pair<const char*, unsigned> w[] = {
           {"1", 1}, {"10", 10}, {"100", 100}, {"1000", 1000}};
       c.probe = parse_word(v, w, "1, 10, 100 or 1000");
     }},
    {"scale", "V/div", "volts per division",
     [](ChannelSetup& c, std::string_view v) {
       c.volts_per_div = parse_double(v, 1e-4, 1e5, "volts per division, 1e-4 to 1e5");
     }},
    {"position", "div", "ground level in divisions above the centre",
     [](ChannelSetup& c, std::string_view v) {
       c.position = parse_double(v, -50, 50, "divisions, -50 to 50");
     }},
    {"coupling", "dc|ac|gnd", "input coupling",
     [](ChannelSetup& c, std::string_view v) {
       const std::pair<const char*, Coupling> w[] = {
           {"dc", Coupling::DC}, {"ac", Coupling::AC}, {"gnd", Coupling::GND}};
       c.coupling = parse_word(v, w, "dc, ac or gnd");
     }},
    {"bandwidth", "on|off", "bandwidth limit",
     [](ChannelSetup& c, std::string_view v) { c.bandwidth_limit = parse_bool(v); }},
    {"invert", "on|off", "inverted display",
     [](ChannelSetup& c, std::string_view v) { c.invert = parse_bool(v); }},
    {"signal", "sine|square|triangle|ramp|dc|noise", "signal shape",
     [](ChannelSetup& c, std::string_view v) {
       const std::pair<const char*, SignalKind> w[] = {
           {"sine", SignalKind::Sine},   {"square", SignalKind::Square},
           {"triangle", SignalKind::Triangle}, {"ramp", SignalKind::Ramp},
           {"dc", SignalKind::Dc},       {"noise", SignalKind::Noise}};
       c.signal = parse_word(v, w, "sine, square, triangle, ramp, dc or noise");
     }},
    {"amplitude", "V", "peak amplitude",
     [](ChannelSetup& c, std::string_view v) {
       c.amplitude = parse_double(v, 0, 1e4, "volts, 0 to 1e4");
     }},
    {"frequency", "Hz", "signal frequency",
     [](ChannelSetup& c, std::string_view v) {
       c.frequency = parse_double(v, 1e-3, 1e9, "hertz, 1e-3 to 1e9");
     }},
    {"offset", "V", "DC offset of the signal",
     [](ChannelSetup& c, std::string_view v) {
       c.offset = parse_double(v, -1e4, 1e4, "volts, -1e4 to 1e4");
     }},
    {"noise", "V rms", "Gaussian noise",
     [](ChannelSetup& c, std::string_view v) {
       c.noise = parse_double(v, 0, 1e4, "volts, 0 to 1e4");
     }},
    {"duty", "%", "share of a square's period spent high",
     [](ChannelSetup& c, std::string_view v) {
       c.duty = parse_double(v, 1, 99, "percent, 1 to 99");
     }},
    {"edge", "s", "a square's 10-90 % rise and fall time",
     [](ChannelSetup& c, std::string_view v) {
       c.edge = parse_double(v, 0, 1e4, "seconds, 0 to 1e4");
     }},
    {"delay", "s", "the signal comes this much later",
     [](ChannelSetup& c, std::string_view v) {
       c.delay = parse_double(v, -1e4, 1e4, "seconds, -1e4 to 1e4");
     }},
    {"step_frequency", "Hz", "the frequency from acquisition step.after on",
     [](ChannelSetup& c, std::string_view v) {
       c.step_frequency = parse_double(v, 1e-3, 1e9, "hertz, 1e-3 to 1e9");
     }},
};

const Key kKeys[] = {
    {"horizontal.scale", "s/div", "time base, 1-2.5-5 sequence from 2.5e-9 to 50",
     [](Scenario& s, std::string_view v) {
       double d = parse_double(v, 1e-9, 100, "a time base of the 1-2.5-5 sequence");
       if (!is_time_base(d)) throw BadValue{"a time base of the 1-2.5-5 sequence"};
       s.time_per_div = d;
     }},
    {"horizontal.position", "s", "trigger time relative to the record's centre",
     [](Scenario& s, std::string_view v) {
       s.horizontal_position = parse_double(v, -1e4, 1e4, "seconds");
     }},
    {"trigger.source", "ch1..ch4|ext|ext5|line", "trigger source",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, TriggerSource> w[] = {
           {"ch1", TriggerSource::CH1}, {"ch2", TriggerSource::CH2},
           {"ch3", TriggerSource::CH3}, {"ch4", TriggerSource::CH4},
           {"ext", TriggerSource::EXT}, {"ext5", TriggerSource::EXT5},
           {"line", TriggerSource::LINE}};
       s.trigger_source = parse_word(v, w, "ch1, ch2, ch3, ch4, ext, ext5 or line");
     }},
    {"trigger.level", "V", "trigger level",
     [](Scenario& s, std::string_view v) {
       s.trigger_level = parse_double(v, -1e4, 1e4, "volts");
     }},
    {"trigger.slope", "rise|fall", "the edge the trigger takes",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, bool> w[] = {{"rise", false}, {"fall", true}};
       s.trigger_falling = parse_word(v, w, "rise or fall");
     }},
    {"trigger.jitter", "samples rms", "trigger jitter between acquisitions",
     [](Scenario& s, std::string_view v) {
       s.trigger_jitter = parse_double(v, 0, 1000, "sample intervals, 0 to 1000");
     }},
    {"acquire.state", "run|stop", "acquiring at power-on, or stopped",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, bool> w[] = {{"run", true}, {"stop", false}};
       s.acquire.running = parse_word(v, w, "run or stop");
     }},
    {"acquire.stopafter", "runstop|sequence", "stop after one sequence",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, bool> w[] = {{"runstop", false}, {"sequence", true}};
       s.acquire.stop_after_sequence = parse_word(v, w, "runstop or sequence");
     }},
    {"acquire.mode", "sample|peakdetect|average", "acquisition mode",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, AcquireMode> w[] = {{"sample", AcquireMode::Sample},
                                                        {"peakdetect", AcquireMode::PeakDetect},
                                                        {"average", AcquireMode::Average}};
       s.acquire.mode = parse_word(v, w, "sample, peakdetect or average");
     }},
    {"acquire.numavg", "4|16|64|128", "acquisitions an average takes",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, unsigned> w[] = {{"4", 4}, {"16", 16}, {"64", 64}, {"128", 128}};
       s.acquire.numavg = parse_word(v, w, "4, 16, 64 or 128");
     }},
    {"acquire.answers", "on|off", "off: ACQuire commands and *OPC? ignored",
     [](Scenario& s, std::string_view v) { s.acquire.answers = parse_bool(v); }},
    {"line.baud", "300..19200", "the instrument's baud rate",
     [](Scenario& s, std::string_view v) {
       const char* expected = "300, 600, 1200, 2400, 4800, 9600 or 19200";
       auto b = static_cast<uint32_t>(parse_unsigned(v, 1, 1000000, expected));
       if (!is_baud_rate(b)) throw BadValue{expected};
       s.baud = b;
     }},
    {"line.parity", "none|odd|even", "the instrument's parity",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, pc::Parity> w[] = {
           {"none", pc::Parity::None}, {"odd", pc::Parity::Odd}, {"even", pc::Parity::Even}};
       s.parity = parse_word(v, w, "none, odd or even");
     }},
    {"line.terminator", "cr|lf|crlf|lfcr", "end of its replies",
     [](Scenario& s, std::string_view v) {
       s.terminator = parse_word(v, kTerminatorWords, "cr, lf, crlf or lfcr");
     }},
    {"line.accept", "cr,lf,crlf,lfcr|all", "line ends taken on commands",
     [](Scenario& s, std::string_view v) { s.accepted_line_ends = parse_line_ends(v); }},
    {"reply.delay_ms", "ms", "delay before each answer",
     [](Scenario& s, std::string_view v) {
       s.reply_delay_ms = parse_double(v, 0, 60000, "milliseconds, 0 to 60000");
     }},
    {"reply.header", "on|off", "off: values without headers (HEADer OFF)",
     [](Scenario& s, std::string_view v) { s.reply_header = parse_bool(v); }},
    {"reply.verbose", "on|off", "off: short keywords (VERBose OFF)",
     [](Scenario& s, std::string_view v) { s.reply_verbose = parse_bool(v); }},
    {"data.width", "1|2", "bytes a point in a block (DATa:WIDth)",
     [](Scenario& s, std::string_view v) {
       s.data_width = static_cast<unsigned>(parse_unsigned(v, 1, 2, "1 or 2"));
     }},
    {"data.start", "1..2500", "first point of a block (DATa:STARt)",
     [](Scenario& s, std::string_view v) { s.data_start = parse_unsigned(v, 1, base::kRecordLength, "1 to 2500"); }},
    {"data.stop", "1..2500", "last point of a block (DATa:STOP)",
     [](Scenario& s, std::string_view v) { s.data_stop = parse_unsigned(v, 1, base::kRecordLength, "1 to 2500"); }},
    {"trigger.mode", "auto|normal", "normal: no acquisition without a trigger",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, bool> w[] = {{"auto", false}, {"normal", true}};
       s.acquire.normal_trigger = parse_word(v, w, "auto or normal");
     }},
    {"trigger.wait_ms", "ms|never", "each acquisition's wait for its trigger",
     [](Scenario& s, std::string_view v) {
       s.acquire.trigger_wait_ms = base::to_lower(v) == "never"
                                       ? -1.0
                                       : parse_double(v, 0, 3600000, "milliseconds or never");
     }},
    {"line.switch_ms", "ms", "input discarded after RS232:BAUd for this long",
     [](Scenario& s, std::string_view v) {
       s.line_switch_ms = parse_double(v, 0, 10000, "milliseconds, 0 to 10000");
     }},
    {"line.hard_flagging", "on|off", "RS232:HARDFlagging at power-on",
     [](Scenario& s, std::string_view v) { s.hard_flagging = parse_bool(v); }},
    {"line.cts", "rts|off", "the instrument's CTS: the PC's RTS, or not wired",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, bool> w[] = {{"rts", true}, {"off", false}};
       s.cts_wired = parse_word(v, w, "rts or off");
     }},
    {"firmware", "new|old", "PROBE 1.0E1;CURRENTPROBE 1.0E1 or PROBE 10",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, Firmware> w[] = {{"new", Firmware::New},
                                                     {"old", Firmware::Old}};
       s.firmware = parse_word(v, w, "new or old");
     }},
    {"identity.model", "TEXT", "the model *IDN? names (two-channel ones too: TDS 2002)",
     [](Scenario& s, std::string_view v) { s.identity.model = parse_identity_field(v, 32, false); }},
    {"identity.serial", "TEXT", "the serial number *IDN? gives (0: none, as TDS2000s)",
     [](Scenario& s, std::string_view v) { s.identity.serial = parse_identity_field(v, 24, false); }},
    {"identity.firmware", "TEXT", "the firmware and module versions *IDN? gives",
     [](Scenario& s, std::string_view v) { s.identity.firmware = parse_identity_field(v, 80, true); }},
    {"firmware.decimals", "1..6", "most mantissa decimals in numbers",
     [](Scenario& s, std::string_view v) {
       s.mantissa_decimals = static_cast<int>(parse_unsigned(v, 1, 6, "1 to 6"));
     }},
    {"step.after", "acquisitions", "first acquisition with the step_frequency (0: none)",
     [](Scenario& s, std::string_view v) {
       s.step_after = parse_unsigned(v, 0, UINT64_MAX, "an acquisition number");
     }},
    {"seed", "integer", "noise and garbage seed",
     [](Scenario& s, std::string_view v) {
       s.seed = parse_unsigned(v, 0, UINT64_MAX, "an unsigned integer");
     }},
    {"fault.silence", "on|off", "answers nothing",
     [](Scenario& s, std::string_view v) { s.fault.silence = parse_bool(v); }},
    {"fault.garbage", "on|off", "random bytes instead of replies",
     [](Scenario& s, std::string_view v) { s.fault.garbage = parse_bool(v); }},
    {"fault.no_terminator", "on|off", "replies without terminator",
     [](Scenario& s, std::string_view v) { s.fault.no_terminator = parse_bool(v); }},
    {"fault.overlong", "bytes", "replies padded to this length",
     [](Scenario& s, std::string_view v) {
       s.fault.overlong = parse_unsigned(v, 0, 10000000, "bytes, 0 to 10000000");
     }},
    {"fault.missing_keyword", "WORD", "field left out of replies",
     [](Scenario& s, std::string_view v) {
       std::string w = base::to_upper(v);
       if (w.find_first_of(" \t;:") != std::string::npos) throw BadValue{"one keyword"};
       s.fault.missing_keyword = w;
     }},
    {"fault.numbers", "normal|nodot|noexp", "number forms",
     [](Scenario& s, std::string_view v) {
       const std::pair<const char*, NumberFault> w[] = {{"normal", NumberFault::None},
                                                        {"nodot", NumberFault::NoDot},
                                                        {"noexp", NumberFault::NoExponent}};
       s.fault.numbers = parse_word(v, w, "normal, nodot or noexp");
     }},
    {"fault.parity_every", "N", "every Nth reply byte with a parity error",
     [](Scenario& s, std::string_view v) {
       s.fault.parity_every = static_cast<unsigned>(parse_unsigned(v, 0, 1000000, "0 to 1000000"));
     }},
    {"fault.cut_after", "bytes", "replies stop after this many bytes",
     [](Scenario& s, std::string_view v) {
       s.fault.cut_after = parse_unsigned(v, 0, 10000000, "bytes");
     }},
    {"fault.restart_after", "bytes", "replies stop here and start again",
     [](Scenario& s, std::string_view v) {
       s.fault.restart_after = parse_unsigned(v, 0, 10000000, "bytes");
     }},
    {"fault.restart_pause_ms", "ms", "pause before starting again",
     [](Scenario& s, std::string_view v) {
       s.fault.restart_pause_ms = parse_double(v, 0, 60000, "milliseconds, 0 to 60000");
     }},
    {"fault.byte_gap_ms", "ms", "pause after every reply byte",
     [](Scenario& s, std::string_view v) {
       s.fault.byte_gap_ms = parse_double(v, 0, 60000, "milliseconds, 0 to 60000");
     }},
    {"fault.stall_after", "bytes", "replies pause after this many bytes",
     [](Scenario& s, std::string_view v) {
       s.fault.stall_after = parse_unsigned(v, 0, 10000000, "bytes");
     }},
    {"fault.stall_ms", "ms", "how long they pause",
     [](Scenario& s, std::string_view v) {
       s.fault.stall_ms = parse_double(v, 0, 600000, "milliseconds, 0 to 600000");
     }},
    {"fault.drop_at", "COMMAND", "the line drops from this command line on",
     [](Scenario& s, std::string_view v) { s.fault.drop_at = std::string(v); }},
    {"fault.drop_ms", "ms", "how long the line drops",
     [](Scenario& s, std::string_view v) {
       s.fault.drop_ms = parse_double(v, 0, 600000, "milliseconds, 0 to 600000");
     }},
    {"fault.nul_every", "N", "a NUL after every N reply bytes",
     [](Scenario& s, std::string_view v) {
       s.fault.nul_every = static_cast<unsigned>(parse_unsigned(v, 0, 1000000, "0 to 1000000"));
     }},
    {"fault.endless", "on|off", "after the wake-up answer, characters without end",
     [](Scenario& s, std::string_view v) { s.fault.endless = parse_bool(v); }},
    {"fault.scope", "wakeup,replies,curve,hardcopy|all", "answers the faults touch",
     [](Scenario& s, std::string_view v) { s.fault.scope = parse_scope(v); }},
    {"fault.every", "N", "every Nth answer in scope is faulty",
     [](Scenario& s, std::string_view v) {
       s.fault.every = static_cast<unsigned>(parse_unsigned(v, 1, 1000000, "1 to 1000000"));
     }},
};

}  // namespace

bool is_time_base(double d) {
  const double mantissas[] = {1.0, 2.5, 5.0};
  for (int e = -9; e <= 1; ++e)
    for (double m : mantissas) {
      double tb = m * std::pow(10.0, e);
      if (tb < 2.4e-9 || tb > 51.0) continue;
      if (std::fabs(d - tb) <= tb * 1e-6) return true;
    }
  return false;
}

bool is_baud_rate(uint32_t baud) {
  for (uint32_t b : {300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u})
    if (baud == b) return true;
  return false;
}

void set_scenario_key(Scenario& s, std::string_view key_text, std::string_view value_text) {
  std::string key = base::to_lower(base::trim(key_text));
  std::string_view value = base::trim(value_text);
  try {
    if (key.size() > 4 && key.compare(0, 2, "ch") == 0 && key[2] >= '1' && key[2] <= '4' &&
        key[3] == '.') {
      std::string field = key.substr(4);
      for (const ChannelKey& k : kChannelKeys)
        if (field == k.field) {
          k.set(s.channel[static_cast<size_t>(key[2] - '1')], value);
          return;
        }
    } else if (set_waveform_key(s, key, value)) {
      return;
    } else {
      for (const Key& k : kKeys)
        if (key == k.name) {
          k.set(s, value);
          return;
        }
    }
  } catch (const BadValue& bad) {
    throw ScenarioError("bad value '" + base::echo_text(value) + "' for " + base::echo_text(key) +
                        ": expected " +
                        bad.expected);
  }
  throw ScenarioError("unknown key '" + base::echo_text(base::trim(key_text)) + "'");
}

void apply_override(Scenario& s, std::string_view assignment) {
  size_t eq = assignment.find('=');
  if (eq == std::string_view::npos || base::trim(assignment.substr(0, eq)).empty())
    throw ScenarioError("'" + base::echo_text(assignment) + "' is not key=value");
  set_scenario_key(s, assignment.substr(0, eq), assignment.substr(eq + 1));
}

void apply_scenario_text(Scenario& s, std::string_view text, const std::string& origin) {
  int number = 0;
  for (std::string_view line : base::split(text, '\n')) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    line = base::trim(line);
    if (line.empty()) continue;
    try {
      apply_override(s, line);
    } catch (const ScenarioError& e) {
      throw ScenarioError(origin + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

// A scenario is a few dozen short lines: anything much larger, or with a line no person
// would write, is not one (a device, a log file given by mistake), and must not be read
// whole into memory.
constexpr size_t kMaxScenarioBytes = 1u << 20;
constexpr size_t kMaxScenarioLine = 4096;

Scenario load_scenario_file(const std::string& path) {
  const std::string name = base::echo_text(path);
  auto refuse = [&name](const std::string& reason) {
    return ScenarioError(name + ": " + reason);
  };
  std::string text, why;
  if (!base::read_small_file(path, kMaxScenarioBytes, "larger than 1 MiB, not a scenario", &text, &why))
    throw ScenarioError(why);
  int number = 0;
  for (std::string_view line : base::split(text, '\n')) {
    ++number;
    if (line.size() > kMaxScenarioLine)
      throw refuse("line " + std::to_string(number) + " is longer than " +
                   std::to_string(kMaxScenarioLine) + " characters");
  }
  Scenario s;
  apply_scenario_text(s, text, name);
  return s;
}

std::vector<std::string> scenario_key_help() {
  std::vector<std::string> lines;
  char buf[160];
  for (const ChannelKey& k : kChannelKeys) {
    std::snprintf(buf, sizeof buf, "  ch1..4.%-15s %-34s %s", k.field, k.values, k.meaning);
    lines.emplace_back(buf);
  }
  for (const Key& k : kKeys) {
    std::snprintf(buf, sizeof buf, "  %-22s %-34s %s", k.name, k.values, k.meaning);
    lines.emplace_back(buf);
  }
  for (std::string& line : waveform_key_help()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace sim
