// The host's command table and the program's commands as the traffic decoder sees them.
#include "control/commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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
    {Command::AskMathDefinition, "MATH:DEFINE?"},
    {Command::AskCurve, "CURV?"},
    {Command::SourceBack, "DAT:SOU CH1"},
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
    {Command::AskScan, "HOR:MAI?;:TRIG:MAI:MOD?"},
    {Command::AskIdentity, "*IDN?"},
    {Command::LockPanel, "LOCK ALL"},
    {Command::UnlockPanelAndAsk, "UNLOCK ALL;:LOCK?"},
    {Command::AskLock, "LOCK?"},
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

std::string own_preamble_query(OwnSource s) {
  char line[64];
  std::snprintf(line, sizeof line, "DAT:SOU %s;STAR 1;STOP %d;:WFMPRE?", own_source_name(s),
                kRecordPoints);
  return line;
}

std::string store_waveform(OwnSource ref, const WaveformScaling& w,
                           const std::vector<int16_t>& levels) {
  char head[400];
  std::snprintf(head, sizeof head,
                "DAT:DEST %s;:DAT:ENC RIB;WID 1;:WFMPRE:NR_PT %zu;PT_FMT %s;XINCR %.9E;PT_OFF %d;"
                "XZERO %.9E;XUNIT \"%.8s\";YMULT %.9E;YZERO %.9E;YOFF %.9E;YUNIT \"%.8s\";:CURVE ",
                own_source_name(ref), levels.size(), w.envelope ? "ENV" : "Y", w.xincr, w.pt_off,
                w.xzero, w.xunit.c_str(), w.ymult, w.yzero, w.yoff, w.yunit.c_str());
  const std::string length = std::to_string(levels.size());
  std::string line = std::string(head) + "#" + std::to_string(length.size()) + length;
  for (int16_t l : levels) line.push_back(char(uint8_t(int8_t(l))));
  return line;
}

const char* immediate_type(const char* field) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"frequency_hz", "FREQ"},     {"period_s", "PERI"},        {"vpp_v", "PK2"},
      {"mean_v", "MEAN"},           {"cycle_rms_v", "CRM"},      {"min_v", "MINI"},
      {"max_v", "MAXI"},            {"rise_time_s", "RIS"},      {"fall_time_s", "FALL"},
      {"positive_width_s", "PWI"},  {"negative_width_s", "NWI"}};
  for (const auto& [name, type] : kTypes)
    if (std::strcmp(name, field) == 0) return type;
  return nullptr;
}

std::string immediate_measurement(const char* type, int channel) {
  char line[64];
  std::snprintf(line, sizeof line, "MEASU:IMM:SOU CH%d;TYP %s;VAL?", channel + 1, type);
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
