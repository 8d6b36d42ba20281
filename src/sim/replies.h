// The texts of the instrument's replies, built from its settings with the long headers it
// uses: ":SELECT:CH1 1;CH2 1;...", ":CH1:PROBE 1.0E1;CURRENTPROBE 1.0E1;SCALE 1.0E0;...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/math_trace.h"
#include "sim/number_format.h"
#include "sim/scenario.h"

namespace sim {

// A header and its fields; the first field joins the header with ":", the others follow
// with ";". A field whose key starts with ":" begins a new header path.
struct Reply {
  std::string header;
  std::vector<std::pair<std::string, std::string>> fields;
};

// How the instrument words its answers, as HEADer and VERBose set it (kept in its setup, so
// another program may have left either off): headers off, the values alone ("1;1;0;0;...");
// verbose off, every keyword in its short form (":SEL:CH1 1;...", ":CURV #42500").
struct ReplyStyle {
  bool header = true;
  bool verbose = true;
};

// The reply as sent, without terminator; fields whose last keyword is `missing` are left out.
std::string render(const Reply& r, std::string_view missing = {}, ReplyStyle style = {});
// A keyword path in its short form: "HORIZONTAL:MAIN:SCALE" -> "HOR:MAI:SCA"; a word without
// a shorter form stays as it is.
std::string short_keywords(std::string_view path);

// The instrument's serial settings as its RS232 queries report them.
struct LinkSettings {
  uint32_t baud = 19200;
  pc::Parity parity = pc::Parity::None;
  Terminator terminator = Terminator::CR;
  bool hard_flagging = false;
  bool soft_flagging = false;
};

Reply select_reply(const Scenario& s);
Reply channel_reply(const Scenario& s, size_t ch, const NumberStyle& n);
Reply horizontal_main_reply(const Scenario& s, const NumberStyle& n);
Reply horizontal_reply(const Scenario& s, const NumberStyle& n);
Reply trigger_source_reply(const Scenario& s);
Reply trigger_level_reply(const Scenario& s, const NumberStyle& n);
Reply trigger_reply(const Scenario& s, const NumberStyle& n);
// The acquisition system as its queries report it.
struct AcquireState {
  bool running = true;
  bool stop_after_sequence = false;
  AcquireMode mode = AcquireMode::Sample;
  unsigned numavg = 16;
  uint64_t numacq = 0;
};
// ":ACQUIRE:STOPAFTER RUNSTOP;STATE 1;MODE SAMPLE;NUMAVG 16"
Reply acquire_reply(const AcquireState& a);
// One field: "STOPAFTER", "STATE", "MODE", "NUMAVG" or "NUMACQ" (which ACQuire? leaves out).
Reply acquire_field_reply(const AcquireState& a, std::string_view field);
// The waveform preamble of channel ch as the encoding and the mode make it:
// ":WFMPRE:BYT_NR 1;BIT_NR 8;ENCDG BIN;BN_FMT RI;...;PT_FMT Y;XINCR 2.0E-6;..."
// (PT_FMT ENV in peak detect).
struct BlockFormat {
  bool ascii = false;
  bool positive = false;   // RPBinary
  unsigned width = 1;      // DATa:WIDth
};
Reply preamble_reply(const Scenario& s, size_t ch, AcquireMode mode, const BlockFormat& f,
                     const NumberStyle& n);
// Any waveform's preamble in the same words: its own scaling, the block format set now.
Reply waveform_preamble_reply(const WaveformPreamble& p, const BlockFormat& f, const NumberStyle& n);
// One field of it ("PT_FMT", "NR_PT", ...); `path` is "" or the channel's "CH1:".
Reply preamble_field_reply(const Scenario& s, size_t ch, AcquireMode mode, const BlockFormat& f,
                           const NumberStyle& n, std::string_view field, std::string_view path);

Reply rs232_reply(const LinkSettings& l);
// One field of the RS232 reply ("BAUD", "PARITY", "TRANSMIT:TERMINATOR", ...).
Reply rs232_field_reply(const LinkSettings& l, std::string_view field);

const char* terminator_text(Terminator t);  // "\r", "\n", "\r\n", "\n\r"
const char* terminator_name(Terminator t);  // "CR", "LF", "CRLF", "LFCR"
const char* trigger_source_name(TriggerSource t);

}  // namespace sim
