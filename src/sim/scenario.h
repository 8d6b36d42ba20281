// The simulated instrument's set-up: what it displays, its signals, its serial line and the
// faults it shows. Read from a scenario file of `key = value` lines and `key=value` overrides.
//
// File format: one `key = value` a line; blanks around both are ignored; `#` starts a comment
// that runs to the end of the line; empty lines are skipped. Keys and word values are
// case-insensitive. An unknown key or a bad value is an error naming the file and line.
//
// Keys (n is 1 to 4):
//   chN.on            on|off                 channel displayed (SELECT reports 1 or 0)
//   chN.probe         1|10|100|1000          probe attenuation
//   chN.scale         volts per division     > 0, at the probe tip (e.g. 0.5, 2e-3)
//   chN.position      divisions              ground level above the centre line, -50..50
//   chN.coupling      dc|ac|gnd
//   chN.bandwidth     on|off                 bandwidth limit (halves the noise)
//   chN.invert        on|off
//   chN.signal        sine|square|triangle|ramp|dc|noise
//   chN.amplitude     volts, peak            >= 0
//   chN.frequency     hertz                  > 0
//   chN.offset        volts                  added to the signal (AC coupling removes it)
//   chN.noise         volts rms              >= 0, Gaussian, new for every acquisition
//   chN.duty          percent                share of a square's period spent high, 1..99
//   chN.edge          seconds                a square's 10-90 % rise and fall time (0: a step;
//                                            an edge lasts at most the shorter part of the period)
//   chN.delay         seconds                the signal comes this much later (-1e4..1e4)
//   chN.step_frequency hertz                 the frequency from acquisition step.after on
//   step.after        acquisitions           the number of the first acquisition whose
//                                            channels have their step_frequency (0: never);
//                                            an average over the step takes the newest's
//   horizontal.scale  seconds per division   from the 1-2.5-5 sequence, 2.5e-9 to 50
//   horizontal.position seconds              trigger time relative to the record's centre
//   trigger.source    ch1|ch2|ch3|ch4|ext|ext5|line
//   trigger.level     volts
//   trigger.slope     rise|fall              the edge the trigger takes (default rise)
//   trigger.jitter    samples rms            trigger point's jitter from one acquisition to
//                                            the next, in sample intervals (default 0.2)
//   acquire.state     run|stop               running or stopped at power-on (default run)
//   acquire.stopafter runstop|sequence       run until stopped, or stop after one sequence
//   acquire.mode      sample|peakdetect|average
//   acquire.numavg    4|16|64|128            acquisitions an average takes
//   acquire.answers   on|off                 off: an older firmware that ignores every
//                                            ACQuire command and query and *OPC?
//   line.baud         300|600|1200|2400|4800|9600|19200      the instrument's own rate
//   line.parity       none|odd|even
//   line.terminator   cr|lf|crlf|lfcr        what ends its replies (the factory setting is lf)
//   line.accept       list of cr, lf, crlf, lfcr (or "all")  line ends it takes on commands
//                                            (default all, as the real instrument; the
//                                            transmit terminator does not change it)
//   reply.delay_ms    milliseconds           between a command's end (or a break's) and the reply
//   reply.header      on|off                 HEADer at power-on: off, values without headers
//   reply.verbose     on|off                 VERBose at power-on: off, short keywords
//   data.width        1|2                    DATa:WIDth at power-on: bytes a point in a block
//   data.start        1..2500                DATa:STARt at power-on (left by another program)
//   data.stop         1..2500                DATa:STOP at power-on
//   trigger.mode      auto|normal            TRIGger:MAIn:MODe at power-on
//   trigger.wait_ms   milliseconds|never     how long each acquisition waits for its trigger
//                                            (never: no trigger comes; in auto mode the
//                                            instrument then acquires untriggered every 100 ms)
//   line.switch_ms    milliseconds           after RS232:BAUd, how long the module switches
//                                            speed and discards what comes meanwhile (0)
//   line.hard_flagging on|off                RS232:HARDFlagging at power-on (off): while on,
//                                            the instrument sends only while its CTS is on
//   line.cts          rts|off                what the cable brings to its CTS: the PC's RTS
//                                            (rts, a full cable) or nothing (three wires)
//   firmware          new|old                new: "PROBE 1.0E1;CURRENTPROBE 1.0E1", old: "PROBE 10"
//   identity.model    TEXT                   the model *IDN? names (default "TDS 2024"); one of
//                                            the family with two channels ("TDS 2002",
//                                            "TDS 1012B") has no CH3 and CH4: SELect? leaves
//                                            them out, their commands and queries are errors
//   identity.serial   TEXT                   the serial number field ("0", as the TDS2000 gives)
//   identity.firmware TEXT                   the rest of the answer ("CF:91.1CT FV:v4.12 ...")
//   firmware.decimals 1..6                   most mantissa decimals in numbers (2: "1.25E-3")
//   seed              unsigned integer       noise and garbage generator seed
//   fault.silence     on|off                 answers nothing
//   fault.garbage     on|off                 random bytes instead of each reply (same length)
//   fault.no_terminator on|off               replies lack their terminator
//   fault.overlong    bytes                  replies padded with digits to this length
//   fault.missing_keyword WORD               the field WORD (e.g. SCALE, PROBE, CH2) is left out
//   fault.numbers     normal|nodot|noexp     nodot: "5E-4", noexp: "0.0005"
//   fault.parity_every N                     every Nth byte of a reply arrives with a parity
//                                            error (a framing error when parity is off)
//   fault.cut_after   bytes                  a reply stops after this many bytes
//   fault.restart_after bytes                a reply stops after this many bytes and after
//   fault.restart_pause_ms ms                this pause (default 200) starts again from its start
//   fault.byte_gap_ms ms                     pause after each byte of a reply
//   fault.stall_after bytes                  a reply stops after this many bytes for
//   fault.stall_ms    ms                     this long (default 3000), then goes on
//   fault.drop_at     COMMAND                the line carries nothing for fault.drop_ms
//   fault.drop_ms     ms                     (default 2000) from the first command line
//                                            COMMAND (e.g. SEL?, ACQ?) on: it and every
//                                            line in the drop go unanswered
//   fault.nul_every   N                      a NUL byte after every N bytes of a reply
//   fault.endless     on|off                 after its wake-up answer it sends characters
//                                            without end, never a line end, and answers
//                                            nothing else (a line that never goes quiet)
//   fault.scope       list of wakeup, replies, curve, hardcopy (or "all")   which answers the
//                                            faults touch
//   fault.every       N                      only every Nth answer in scope is faulty (default 1)
//   math.define       CH1+CH2|CH1-CH2|CH1*CH2|-CH1|FFT(CH1[,HANNING|FLATTOP|RECTANGULAR])
//                                            the math trace (MATH:DEFINE at power-on)
//   math.on           on|off                 math trace shown (SELECT reports it; only then
//                                            is it read)
//   refX.from         ch1..ch4|empty         (X a to d) the memory holds that channel's first
//                                            acquisition with its scaling, or nothing
//   refX.on           on|off                 the reference shown (SELECT reports it)
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/instrument_facts.h"
#include "pc/serial_backend.h"
#include "sim/waveform_setup.h"

namespace sim {

enum class Coupling { DC, AC, GND };
enum class SignalKind { Sine, Square, Triangle, Ramp, Dc, Noise };
enum class TriggerSource { CH1, CH2, CH3, CH4, EXT, EXT5, LINE };
enum class Terminator { CR, LF, CRLF, LFCR };
enum class Firmware { New, Old };
enum class NumberFault { None, NoDot, NoExponent };
enum class AcquireMode { Sample, PeakDetect, Average };

// The acquisition system's settings at power-on; ACQuire commands change them later.
struct AcquireSetup {
  bool running = true;
  bool stop_after_sequence = false;
  AcquireMode mode = AcquireMode::Sample;
  unsigned numavg = 16;
  bool answers = true;
  bool normal_trigger = false;     // TRIGger:MAIn:MODe NORMal: no acquisition without a trigger
  double trigger_wait_ms = 0.0;    // each acquisition's wait for its trigger; < 0: never
};

// Bit masks over Terminator for the line ends accepted on commands.
constexpr unsigned line_end_bit(Terminator t) { return 1u << static_cast<unsigned>(t); }
constexpr unsigned kAllLineEnds = 0xF;

// Which answers the faults touch.
enum : unsigned {
  kScopeWakeup = 1,
  kScopeReplies = 2,
  kScopeCurve = 4,
  kScopeHardcopy = 8,
  kScopeAll = 15
};

struct ChannelSetup {
  bool on = true;
  unsigned probe = 10;
  double volts_per_div = 1.0;
  double position = 0.0;           // divisions
  Coupling coupling = Coupling::DC;
  bool bandwidth_limit = false;
  bool invert = false;
  SignalKind signal = SignalKind::Sine;
  double amplitude = 1.0;          // V peak
  double frequency = 1000.0;       // Hz
  double offset = 0.0;             // V
  double noise = 0.0;              // V rms
  double duty = 50.0;              // % of a square's period spent high
  double edge = 0.0;               // s, a square's 10-90 % transition time
  double delay = 0.0;              // s, the signal shifted later in time
  double step_frequency = 0.0;     // Hz from acquisition Scenario::step_after on; 0: no step
  std::vector<int8_t> saved;       // a saved record's levels, sent in place of the signal
                                   // when it holds a whole record (tdsview --open)
};

struct Faults {
  bool silence = false;
  bool garbage = false;
  bool no_terminator = false;
  size_t overlong = 0;             // 0: off
  std::string missing_keyword;     // empty: off
  NumberFault numbers = NumberFault::None;
  unsigned parity_every = 0;       // 0: off
  size_t cut_after = 0;            // 0: off
  size_t restart_after = 0;        // 0: off
  double restart_pause_ms = 200.0;
  double byte_gap_ms = 0.0;
  size_t stall_after = 0;          // 0: off
  double stall_ms = 3000.0;
  std::string drop_at;             // empty: off; not an answer's fault, the line's
  double drop_ms = 2000.0;
  unsigned nul_every = 0;          // 0: off
  bool endless = false;            // characters without end after the wake-up answer
  unsigned scope = kScopeAll;
  unsigned every = 1;
  bool any() const {
    return silence || garbage || no_terminator || overlong || !missing_keyword.empty() ||
           numbers != NumberFault::None || parity_every || cut_after || restart_after ||
           byte_gap_ms > 0 || nul_every || stall_after;
  }
};

// What the instrument names itself in its answer to *IDN?.
struct Identity {
  std::string model = base::kDefaultModel;
  std::string serial = "0";
  std::string firmware = "CF:91.1CT FV:v4.12 TDS2CM:CMV:v1.04";
};

struct Scenario {
  Scenario();                      // four channels with four distinct signals, CH1 triggered

  std::array<ChannelSetup, 4> channel;
  double time_per_div = 5.0e-4;
  double horizontal_position = 0.0;
  TriggerSource trigger_source = TriggerSource::CH1;
  double trigger_level = 0.2;
  bool trigger_falling = false;    // TRIGger:MAIn:EDGE:SLOpe FALL
  double trigger_jitter = 0.2;     // sample intervals rms
  AcquireSetup acquire;
  uint32_t baud = 19200;
  pc::Parity parity = pc::Parity::None;
  Terminator terminator = Terminator::CR;
  unsigned accepted_line_ends = kAllLineEnds;
  double reply_delay_ms = 1.0;
  bool reply_header = true;        // HEADer ON
  bool reply_verbose = true;       // VERBose ON
  unsigned data_width = 1;         // DATa:WIDth
  size_t data_start = 1;           // DATa:STARt, DATa:STOP
  size_t data_stop = base::kRecordLength;
  double line_switch_ms = 0.0;     // input discarded after RS232:BAUd for this long
  bool hard_flagging = false;      // RS232:HARDFlagging at power-on
  bool cts_wired = true;           // the cable brings the PC's RTS to the instrument's CTS
  Firmware firmware = Firmware::New;
  Identity identity;
  // The channels its model has: 2 or 4 (a name not of the family: 4).
  size_t channels() const {
    const int n = base::model_channels(identity.model);
    return n == 2 ? 2 : 4;
  }
  int mantissa_decimals = 2;
  uint64_t seed = 1;
  uint64_t step_after = 0;         // first acquisition of the signals' step; 0: none
  Faults fault;
  WaveformSetup waveforms;         // the math trace and the reference memories
  // Settings never read, by scenario key ("ch1.probe", "horizontal.scale", "trigger.level"):
  // the replies leave their fields out, as a read that never gave them (tdsview --open of a
  // saved read whose value is empty).
  std::set<std::string> unread;

  // The instrument's word on the wire: 8 data bits, 1 stop bit.
  pc::LineSettings line() const { return pc::LineSettings{baud, 8, 1, parity}; }
};

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One key with its value; throws ScenarioError naming the key or the value.
void set_scenario_key(Scenario& s, std::string_view key, std::string_view value);
// A `key=value` text, as given on a command line.
void apply_override(Scenario& s, std::string_view assignment);
// The lines of a scenario file applied over `s`; errors carry "origin:line: ".
void apply_scenario_text(Scenario& s, std::string_view text, const std::string& origin);
// Defaults, then the file.
Scenario load_scenario_file(const std::string& path);

// One line per key ("key  values  meaning"), for --help.
std::vector<std::string> scenario_key_help();

// The instrument's time bases, 2.5 ns to 50 s per division.
bool is_time_base(double seconds_per_div);
bool is_baud_rate(uint32_t baud);

}  // namespace sim
