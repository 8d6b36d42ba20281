// The host's command table and the program's commands as the traffic decoder sees them.
#include "control/commands.h"

#include <cstdio>
#include <string>

namespace control {

namespace {

struct Entry {
  Command id;
  const char* text;
};

// In the order of the enum: command_text indexes it.
constexpr Entry kCommands[] = {
    {Command::AskAcquisition, "ACQ?"},
    {Command::AskCount, "ACQ:NUMACQ?"},
    {Command::AskCountShort, "ACQ:NUMAC?"},
    {Command::AskStateAndCount, "ACQ:STATE?;NUMAC?"},
    {Command::AskPointFormat, "WFMPRE:PT_FMT?"},
    {Command::AskDisplayed, "SEL?"},
    {Command::Run, "ACQ:STATE RUN"},
    {Command::Stop, "ACQ:STATE STOP"},
    {Command::StopAndCount, "ACQ:STATE STOP;NUMACQ?;*OPC?"},
    {Command::StopAfterSequence, "ACQ:STOPAFTER SEQUENCE"},
    {Command::StopAfterRunStop, "ACQ:STOPAFTER RUNSTOP"},
    {Command::RunAndWait, "ACQ:STATE RUN;*OPC?"},
    {Command::WholeRange, "DAT:STAR 1;STOP 2500"},
    {Command::WholeRangeAndRun, "DAT:STAR 1;STOP 2500;:ACQ:STATE RUN"},
    {Command::SetUp, "HEAD ON;VERB ON;:DAT INIT"},
    {Command::AskPanel, "CH1?;:CH2?;:CH3?;:CH4?;:HOR:MAI?;:TRIG:MAI?;:ACQ?;:TRIG:STATE?;*ESR?"},
    {Command::AskRunState, "ACQ:STATE?"},
    {Command::AskRunAndTrigger, "ACQ:STATE?;STOPAFTER?;:TRIG:STATE?"},
    {Command::AskEvents, "ALLEV?"},
    {Command::RunUntilStopped, "ACQ:STOPAFTER RUNSTOP;STATE RUN"},
    {Command::RunSingle, "ACQ:STOPAFTER SEQUENCE;STATE RUN"},
    {Command::ForceTrigger, "TRIG FORCE"},
    {Command::Autoset, "AUTOSET EXECUTE"},
    {Command::HardcopyStart, "HARDC:FORM RLE;PORT RS232;:HARDC STAR"},
    {Command::HardcopyAbort, "HARDC ABO"},
};

constexpr bool in_order() {
  for (size_t i = 0; i < sizeof kCommands / sizeof kCommands[0]; ++i)
    if (static_cast<size_t>(kCommands[i].id) != i) return false;
  return true;
}
static_assert(in_order(), "the command table follows the order of Command");

const std::string kSource = "DAT:SOU CH";

}  // namespace

const char* command_text(Command c) { return kCommands[static_cast<size_t>(c)].text; }

std::string set_command(Setting s, int channel, const std::string& argument) {
  static const char* const kHeads[] = {
      "VOLTS",           "POSITION",          "COUPLING",       "BANDWIDTH",
      "INVERT",          "PROBE",             "HOR:MAI:SCALE",  "HOR:MAI:POSITION",
      "TRIG:MAI:EDGE:SOURCE", "TRIG:MAI:LEVEL", "TRIG:MAI:EDGE:SLOPE", "TRIG:MAI:MODE",
      "ACQ:MODE",        "ACQ:NUMAVG"};
  const auto i = static_cast<size_t>(s);
  if (i >= sizeof kHeads / sizeof kHeads[0]) return std::string();
  std::string line;
  if (s <= Setting::Probe) line = "CH" + std::to_string(channel + 1) + ":";
  return line + kHeads[i] + " " + argument;
}

std::string read_part(int channel, int first, int points) {
  char line[64];
  std::snprintf(line, sizeof line, "DAT:SOU CH%d;STAR %d;STOP %d;:CURV?", channel + 1, first + 1,
                first + points);
  return line;
}

std::string point_format_of(int channel) {
  char line[48];
  std::snprintf(line, sizeof line, "DAT:SOU CH%d;:%s", channel + 1,
                command_text(Command::AskPointFormat));
  return line;
}

unsigned source_channel(const std::string& line) {
  const bool source = line.size() == kSource.size() + 1 &&
                      line.compare(0, kSource.size(), kSource) == 0 && line.back() >= '1' &&
                      line.back() <= '4';
  return source ? unsigned(line.back() - '0') : 0;
}

bool is_curve_query(const std::string& command) { return command == "CURV?"; }

SettingsQuery settings_query(const std::string& asked, unsigned* channel) {
  if (asked.size() == 4 && asked.compare(0, 2, "CH") == 0 && asked[3] == '?' &&
      asked[2] >= '1' && asked[2] <= '4') {
    if (channel) *channel = unsigned(asked[2] - '1');
    return SettingsQuery::Channel;
  }
  if (asked == "HOR:MAI?") return SettingsQuery::TimeBase;
  if (asked == "TRIG:MAI:EDGE:SOU?") return SettingsQuery::TriggerSource;
  if (asked == "TRIG:MAI:LEV?") return SettingsQuery::TriggerLevel;
  return SettingsQuery::None;
}

}  // namespace control
