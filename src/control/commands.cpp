// The host's command table and the program's commands as the traffic decoder sees them.
#include "control/commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
    {Command::AskSetup, "SET?"},
    {Command::AskStatusAndEvents, "*ESR?;:ALLEV?"},
    {Command::ClearStatus, "*CLS"},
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

std::string save_setup(unsigned memory) { return "*SAV " + std::to_string(memory); }
std::string recall_setup(unsigned memory) { return "*RCL " + std::to_string(memory); }

namespace {

// The mnemonics of the instrument's setup, long forms with the short part in capitals.
constexpr const char* kMnemonics[] = {
    "ACQuire",   "MODe",        "NUMAVg",    "STOPAfter",  "STATE",       "CH",
    "PRObe",     "CURRENTPRObe", "SCAle",    "VOLts",      "POSition",    "COUPling",
    "BANdwidth", "INVert",      "YUNit",     "HORizontal", "VIEW",        "SECdiv",
    "MAIn",      "DELay",       "TRIGger",   "TYPe",       "LEVel",       "HOLDOff",
    "VALue",     "EDGE",        "SOUrce",    "SLOpe",      "VIDeo",       "SYNC",
    "POLarity",  "STANdard",    "LINE",      "PULse",      "WIDth",       "WHEN",
    "SELect",    "MATH",        "DISplay",   "FORMat",     "STYle",       "PERSistence",
    "CONTRast",  "BRIGHTness",  "MEASUrement", "MEAS",     "IMMed",       "UNIts",
    "DEFINE",    "FFT",         "VERTical",  "CURSor",     "FUNCtion",    "VBArs",
    "HBArs",     "HEADer",      "VERBose",   "DATa",       "ENCdg",       "STARt",
    "STOP",      "DESTination", "LOCk",      "RS232",      "BAUd",        "PARity",
    "TRANsmit",  "TERMinator",  "HARDFlagging", "SOFTFlagging", "HARDCopy", "PORT",
    "LAYout",    "SAVe",        "IMAge",     "FILEFormat", "ASSIgn",
};

// The setup's headers: '#' after a word stands for its number, '*' for any one word.
struct SetupHeader {
  const char* pattern;
  SetupRole role;
};
constexpr SetupHeader kSetupHeaders[] = {
    {"ACQUIRE:MODE", SetupRole::Setting},
    {"ACQUIRE:NUMAVG", SetupRole::Setting},
    {"ACQUIRE:STOPAFTER", SetupRole::Setting},
    {"ACQUIRE:STATE", SetupRole::Kept},
    {"CH#:PROBE", SetupRole::Setting},
    {"CH#:CURRENTPROBE", SetupRole::Setting},
    {"CH#:SCALE", SetupRole::Setting},
    {"CH#:VOLTS", SetupRole::Setting},
    {"CH#:POSITION", SetupRole::Setting},
    {"CH#:COUPLING", SetupRole::Setting},
    {"CH#:BANDWIDTH", SetupRole::Setting},
    {"CH#:INVERT", SetupRole::Setting},
    {"CH#:YUNIT", SetupRole::Setting},
    {"HORIZONTAL:VIEW", SetupRole::Setting},
    {"HORIZONTAL:POSITION", SetupRole::Setting},
    {"HORIZONTAL:SCALE", SetupRole::Setting},
    {"HORIZONTAL:SECDIV", SetupRole::Setting},
    {"HORIZONTAL:MAIN:*", SetupRole::Setting},
    {"HORIZONTAL:DELAY:*", SetupRole::Setting},
    {"TRIGGER:MAIN:MODE", SetupRole::Setting},
    {"TRIGGER:MAIN:TYPE", SetupRole::Setting},
    {"TRIGGER:MAIN:LEVEL", SetupRole::Setting},
    {"TRIGGER:MAIN:HOLDOFF:VALUE", SetupRole::Setting},
    {"TRIGGER:MAIN:EDGE:*", SetupRole::Setting},
    {"TRIGGER:MAIN:VIDEO:*", SetupRole::Setting},
    {"TRIGGER:MAIN:PULSE:*", SetupRole::Setting},
    {"TRIGGER:MAIN:PULSE:WIDTH:*", SetupRole::Setting},
    {"SELECT:*", SetupRole::Setting},
    {"DISPLAY:*", SetupRole::Setting},
    {"MEASUREMENT:MEAS#:*", SetupRole::Setting},
    {"MEASUREMENT:IMMED:*", SetupRole::Setting},
    {"MATH:DEFINE", SetupRole::Setting},
    {"MATH:FFT:*:*", SetupRole::Setting},
    {"CURSOR:*", SetupRole::Setting},
    {"CURSOR:*:*", SetupRole::Setting},
    {"HEADER", SetupRole::Kept},
    {"VERBOSE", SetupRole::Kept},
    {"DATA:*", SetupRole::Kept},
    {"LOCK", SetupRole::Kept},
    {"RS232:*", SetupRole::Kept},
    {"RS232:TRANSMIT:TERMINATOR", SetupRole::Kept},
    {"HARDCOPY:*", SetupRole::Kept},
    {"SAVE:IMAGE:FILEFORMAT", SetupRole::Kept},
    {"SAVE:ASSIGN:TYPE", SetupRole::Kept},
};

std::vector<std::string> words_of(const std::string& header) {
  std::vector<std::string> words;
  size_t from = 0;
  for (;;) {
    const size_t colon = header.find(':', from);
    words.push_back(header.substr(from, colon == std::string::npos ? colon : colon - from));
    if (colon == std::string::npos) return words;
    from = colon + 1;
  }
}

bool word_matches(const std::string& word, const std::string& pattern) {
  if (pattern == "*") return true;
  if (!pattern.empty() && pattern.back() == '#') {
    const std::string base = pattern.substr(0, pattern.size() - 1);
    return word.size() == base.size() + 1 && word.compare(0, base.size(), base) == 0 &&
           word.back() >= '1' && word.back() <= '5' && (base != "CH" || word.back() <= '4');
  }
  return word == pattern;
}

}  // namespace

std::string long_mnemonic(const std::string& word) {
  std::string upper;
  for (char c : word) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // A number at its end (CH2, MEAS1, POSITION2) stays as it is.
  size_t digits = upper.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) --digits;
  const std::string base = upper.substr(0, digits);
  for (const char* m : kMnemonics) {
    const size_t length = std::strlen(m);
    size_t brief = 0;
    while (brief < length && !std::islower(static_cast<unsigned char>(m[brief]))) ++brief;
    std::string full;
    for (size_t i = 0; i < length; ++i)
      full.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(m[i]))));
    if (base == full || base == full.substr(0, brief)) return full + upper.substr(digits);
  }
  return upper;
}

SetupRole setup_role(const std::string& header) {
  const std::vector<std::string> words = words_of(header);
  for (const SetupHeader& h : kSetupHeaders) {
    const std::vector<std::string> pattern = words_of(h.pattern);
    if (pattern.size() != words.size()) continue;
    bool all = true;
    for (size_t i = 0; i < words.size() && all; ++i) all = word_matches(words[i], pattern[i]);
    if (all) return h.role;
  }
  return SetupRole::Unknown;
}

}  // namespace control
