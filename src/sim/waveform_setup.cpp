// The math definition's words and the scenario keys of the math trace and the references.
#include "sim/waveform_setup.h"

#include <cstdio>

#include "sim/scenario.h"
#include "base/text.h"

namespace sim {

namespace {

// "CHn" at the front of `s` as channel n - 1, taken off `s`.
bool take_channel(std::string& s, unsigned* ch) {
  if (s.size() < 3 || s.compare(0, 2, "CH") != 0 || s[2] < '1' || s[2] > '4') return false;
  *ch = unsigned(s[2] - '1');
  s.erase(0, 3);
  return true;
}

const char* window_name(MathDefinition::Window w) {
  switch (w) {
    case MathDefinition::Window::Hanning: return "HANNING";
    case MathDefinition::Window::FlatTop: return "FLATTOP";
    case MathDefinition::Window::Rectangular: return "RECTANGULAR";
  }
  return "HANNING";
}

[[noreturn]] void bad(std::string_view key, std::string_view value, const char* expected) {
  throw ScenarioError("bad value '" + base::echo_text(value) + "' for " + base::echo_text(key) +
                      ": expected " + expected);
}

bool on_off(std::string_view key, std::string_view v) {
  const std::string w = base::to_lower(v);
  if (w == "on" || w == "1") return true;
  if (w == "off" || w == "0") return false;
  bad(key, v, "on or off");
}

}  // namespace

bool parse_math_definition(std::string_view text, MathDefinition* out) {
  std::string s;
  for (char c : text)
    if (c != '"' && !base::is_blank(c)) s += char(std::toupper(static_cast<unsigned char>(c)));
  MathDefinition d;
  if (s.compare(0, 4, "FFT(") == 0 && s.back() == ')') {
    s = s.substr(4, s.size() - 5);
    d.op = MathDefinition::Op::Fft;
    if (!take_channel(s, &d.a)) return false;
    if (!s.empty()) {
      if (s[0] != ',') return false;
      const std::string w = s.substr(1);
      const std::pair<const char*, MathDefinition::Window> words[] = {
          {"HANning", MathDefinition::Window::Hanning},
          {"FLATtop", MathDefinition::Window::FlatTop},
          {"RECTangular", MathDefinition::Window::Rectangular}};
      bool found = false;
      for (const auto& [name, window] : words) {
        const std::string full = base::to_upper(name);
        size_t short_len = 0;
        while (short_len < std::string_view(name).size() && std::isupper(static_cast<unsigned char>(name[short_len]))) ++short_len;
        if (w == full || w == full.substr(0, short_len)) {
          d.window = window;
          found = true;
        }
      }
      if (!found) return false;
    }
    *out = d;
    return true;
  }
  if (!s.empty() && s[0] == '-') {
    s.erase(0, 1);
    d.op = MathDefinition::Op::Invert;
    if (!take_channel(s, &d.a) || !s.empty()) return false;
    *out = d;
    return true;
  }
  if (!take_channel(s, &d.a) || s.empty()) return false;
  const char op = s[0];
  s.erase(0, 1);
  if (op == '+') d.op = MathDefinition::Op::Add;
  else if (op == '-') d.op = MathDefinition::Op::Subtract;
  else if (op == '*') d.op = MathDefinition::Op::Multiply;
  else return false;
  if (!take_channel(s, &d.b) || !s.empty() || d.b == d.a) return false;
  *out = d;
  return true;
}

std::string math_definition_text(const MathDefinition& d) {
  char text[40];
  const unsigned a = d.a + 1, b = d.b + 1;
  switch (d.op) {
    case MathDefinition::Op::Add: std::snprintf(text, sizeof text, "CH%u+CH%u", a, b); break;
    case MathDefinition::Op::Subtract: std::snprintf(text, sizeof text, "CH%u-CH%u", a, b); break;
    case MathDefinition::Op::Multiply: std::snprintf(text, sizeof text, "CH%u*CH%u", a, b); break;
    case MathDefinition::Op::Invert: std::snprintf(text, sizeof text, "-CH%u", a); break;
    case MathDefinition::Op::Fft:
      std::snprintf(text, sizeof text, "FFT (CH%u, %s)", a, window_name(d.window));
      break;
  }
  return text;
}

bool set_waveform_key(Scenario& s, const std::string& key, std::string_view value) {
  WaveformSetup& w = s.waveforms;
  if (key == "math.define") {
    if (!parse_math_definition(value, &w.math))
      bad(key, value, "CHa+CHb, CHa-CHb, CHa*CHb, -CHa or FFT(CHa[, HANNING|FLATTOP|RECTANGULAR])");
    return true;
  }
  if (key == "math.on") {
    w.math_shown = on_off(key, value);
    return true;
  }
  if (key.size() > 5 && key.compare(0, 3, "ref") == 0 && key[3] >= 'a' && key[3] <= 'd' &&
      key[4] == '.') {
    ReferenceSetup& r = w.ref[size_t(key[3] - 'a')];
    const std::string field = key.substr(5);
    if (field == "on") {
      r.shown = on_off(key, value);
      return true;
    }
    if (field == "from") {
      const std::string v = base::to_lower(value);
      if (v == "empty") r.from = -1;
      else if (v.size() == 3 && v.compare(0, 2, "ch") == 0 && v[2] >= '1' && v[2] <= '4') r.from = v[2] - '1';
      else bad(key, value, "ch1, ch2, ch3, ch4 or empty");
      return true;
    }
  }
  return false;
}

std::vector<std::string> waveform_key_help() {
  return {
      "  math.define            CH1+CH2|CH1-CH2|CH1*CH2|-CH1|FFT(CH1[,HANNING]) the math trace",
      "  math.on                on|off                             math trace shown (SELECT)",
      "  refa..d.from           ch1|ch2|ch3|ch4|empty              the memory holds that channel's",
      "                                                            first acquisition at power-on",
      "  refa..d.on             on|off                             reference shown (SELECT)",
  };
}

}  // namespace sim
