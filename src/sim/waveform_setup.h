// The instrument's own waveforms beyond its four channels at power-on: the math trace's
// definition and whether it is shown, and what each reference memory REFA to REFD holds.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The math trace as MATH:DEFINE gives it: two channels combined, one inverted, or the
// spectrum (FFT) of one through a window.
struct MathDefinition {
  enum class Op { Add, Subtract, Multiply, Invert, Fft };
  enum class Window { Hanning, FlatTop, Rectangular };
  Op op = Op::Add;
  unsigned a = 0;   // channel index 0 to 3
  unsigned b = 1;   // the second channel (Add, Subtract, Multiply)
  Window window = Window::Hanning;
};

// `text` as MATH:DEFINE takes it ("CH1+CH2", "CH3-CH4", "CH1*CH2", "-CH2",
// "FFT (CH1, HANNING)", "FFT(CH2)"; blanks and case do not matter); false for any other.
bool parse_math_definition(std::string_view text, MathDefinition* out);
// The definition in the instrument's own words: "CH1+CH2", "FFT (CH1, HANNING)".
std::string math_definition_text(const MathDefinition& d);

struct ReferenceSetup {
  // The channel (0 to 3) whose first acquisition the memory holds at power-on, with that
  // channel's scaling; -1: the memory is empty.
  int from = -1;
  bool shown = false;   // SELect:REFx
};

struct WaveformSetup {
  MathDefinition math;
  bool math_shown = false;   // SELect:MATH
  std::array<ReferenceSetup, 4> ref;
};

struct Scenario;
// The scenario keys of these ("math.define", "math.on", "refa.from", "refa.on"): false for a
// key that is none of them; throws the scenario's error for a bad value.
bool set_waveform_key(Scenario& s, const std::string& key, std::string_view value);
// Their lines of the scenario key help.
std::vector<std::string> waveform_key_help();

}  // namespace sim
