// Every command line the host itself sends to the instrument, in one table, and what the host
// recognises of the program's own traffic (the queries whose replies the saved records keep,
// the waveform block and its size, the instrument's answer to a break). The policies name a
// command by its id; only this file and commands.cpp spell the instrument's mnemonics.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/instrument_facts.h"
#include "control/waveform_preamble.h"

namespace control {

enum class Command {
  AskAcquisition,       // the acquisition's run state, stop-after, mode and average count
  AskCount,             // the acquisition count
  AskCountShort,        // the same, in its short form (a still instrument's watch)
  AskStateAndCount,     // run state and count in one line
  AskPointFormat,       // peak detect: whether the record is (minimum, maximum) pairs
  AskDisplayed,         // which channels the instrument displays
  AskMathDefinition,    // what the math trace is ("CH1+CH2", "FFT (CH1, HANNING)")
  AskCurve,             // the data source's waveform as a block
  SourceBack,           // the data source back to CH1, as the set-up leaves it
  Run,                  // start the acquisition
  Stop,                 // stop it
  StopAndCount,         // stop it, then its count and the operation complete
  StopAfterSequence,    // single sequence
  StopAfterRunStop,     // run until stopped
  RunAndWait,           // run (a single sequence) and the operation complete once it is done
  WholeRange,           // the data range back to the whole record
  WholeRangeAndRun,     // the same, and the acquisition started again
  SetUp,                // long headers, the data settings at their defaults (source CH1,
                        // the whole record, one byte a point, binary)
  AskPanel,             // every setting the control panel shows, the trigger state and the
                        // event status register, in one line
  AskRunState,          // the acquisition's run state
  AskRunAndTrigger,     // the run state, stop-after and the trigger state (running, waiting)
  AskEvents,            // every event queued, with its text
  RunUntilStopped,      // run until stopped
  RunSingle,            // one single sequence
  ForceTrigger,         // a trigger now
  Autoset,              // the instrument's own autoset
  AskScan,              // the time base and the trigger mode: whether the instrument scans
  AskIdentity,          // maker, model, serial number, firmware
  LockPanel,            // the front panel locked (every control)
  UnlockPanelAndAsk,    // the front panel unlocked, and its lock asked to see that it is
  AskLock,              // the front panel's lock
  AskSetup,             // the whole setup, as the commands that restore it
  AskStatusAndEvents,   // the event status register, then every event since (its errors)
  ClearStatus,          // the event status and the event queue cleared
  HardcopyStart,        // the screen printed to the serial port as a run-length encoded
                        // bitmap (the quickest of the formats over the line)
  HardcopyAbort,        // the print under way ended
};

// The settings the control panel sets, one command each.
enum class Setting {
  Scale,                // a channel's volts per division
  Position,             // its vertical position, divisions
  Coupling,             // DC, AC, GND
  Bandwidth,            // the bandwidth limit, ON or OFF
  Invert,               // ON or OFF
  Probe,                // 1, 10, 100, 1000
  TimeBase,             // seconds per division
  HorizontalPosition,   // seconds
  TriggerSource,        // CH1 to CH4, EXT, EXT5, LINE
  TriggerLevel,         // volts
  TriggerSlope,         // RISE or FALL
  TriggerMode,          // AUTO or NORMAL
  AcquireMode,          // SAMPLE, PEAKDETECT, AVERAGE
  Averages,             // 4, 16, 64, 128
};
// The set command of `s` to `argument` (for a channel's, `channel` 0 to 3).
std::string set_command(Setting s, int channel, const std::string& argument);

// The command line (without its line end).
const char* command_text(Command c);

// The point format of `channel`'s waveform (from 0): the source set to it first, because
// the instrument answers nothing for a source it does not display.
std::string point_format_of(int channel);

// One channel's part of the record, points first + 1 to first + points, asked as a block:
// source, range and the curve query in one line. `channel` counts from 0.
std::string read_part(int channel, int first, int points);

// The preamble of the instrument's own waveform `s` (math, REFA to REFD), with the whole of
// it as the range: source, range and WFMPre? in one line.
std::string own_preamble_query(OwnSource s);
// Stores a waveform in reference memory `ref`: the destination, the preamble of `scaling`
// (points, point format, both axes, units), one byte a point, and CURVe with the levels'
// block, in one line.
std::string store_waveform(OwnSource ref, const WaveformScaling& scaling,
                           const std::vector<int16_t>& levels);
// The instrument's own measurement (MEASUrement:IMMed) of a measurement of the records' table
// (records::kMeasurementTable's names: "frequency_hz", "vpp_v", ...): its type as the
// instrument takes it, or nullptr for one it does not measure (RMS over the record, top,
// base, amplitude, duty, overshoot, the cycle mean).
const char* immediate_type(const char* field);
// Its source set to `channel` (from 0), its type to `type` (immediate_type), and its value
// asked, in one line.
std::string immediate_measurement(const char* type, int channel);
// The instrument's setup memories, *SAV and *RCL 1 to kSetupMemories.
constexpr unsigned kSetupMemories = 10;
// "*SAV n": the setup into memory n; "*RCL n": the setup of memory n back.
std::string save_setup(unsigned memory);
std::string recall_setup(unsigned memory);

// What a part of a setup (a SET? answer, a setup file) is to a restore, by its header in long
// form, from the root ("CH1:SCALE"): one of the instrument's settings, sent; one the viewer
// keeps as its reads need it (reply style, data settings, the run state, the lock, the line),
// left out; or none of the instrument's setup commands (an action, a query, anything else).
enum class SetupRole { Setting, Kept, Unknown };
SetupRole setup_role(const std::string& header);
// A mnemonic in its long form, upper case, its number kept ("SCA" -> "SCALE", "meas2" ->
// "MEASUREMENT2" is not one: "MEAS2"); a word it does not know, upper case as it is.
std::string long_mnemonic(const std::string& word);

// Points in a whole record.
constexpr int kRecordPoints = base::kRecordLength;
// The waveform block of a whole record as the instrument sends it: its header ":CURVE #42500",
// the 2500 samples and the terminator.
constexpr size_t kBlockBytes = base::kBlockBytes;
constexpr const char* kBlockCount = "#42500";
// What the instrument says after a break.
constexpr const char* kDeviceClear = "DCL";

// The program's own commands, as the traffic shows them.
// "DAT:SOU CHn": the channel (1 to 4) whose block the next curve query brings; 0 otherwise.
unsigned source_channel(const std::string& command);
// The curve query that brings the block.
bool is_curve_query(const std::string& command);

// The program's settings queries whose replies the saved records keep.
enum class SettingsQuery { None, Channel, TimeBase, TriggerSource, TriggerLevel };
// Which of them `command` is; for a channel's, `channel` (0 to 3).
SettingsQuery settings_query(const std::string& command, unsigned* channel);

}  // namespace control
