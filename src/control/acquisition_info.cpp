// The instrument's answers to the acquisition queries, and their names in the CSV and strip.
#include "control/acquisition_info.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace control {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole unsigned number of at most 18 digits.
std::optional<uint64_t> number(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

bool parse_acquire_answer(std::string_view text, AcquireAnswer* out) {
  AcquireAnswer a;
  bool any = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string part = upper(trim(text.substr(start, end - start)));
    start = end + 1;
    if (part.empty()) continue;
    // "KEY VALUE" with the key's last mnemonic after any header path; a headerless answer
    // ("1", "SAMPLE") says nothing about which field it is, except *OPC?'s "1".
    const size_t blank = part.find(' ');
    if (blank == std::string::npos) {
      if (part == "1") {
        a.done = true;
        any = true;
      }
      continue;
    }
    std::string key = part.substr(0, blank);
    const std::string value(trim(std::string_view(part).substr(blank + 1)));
    const size_t colon = key.rfind(':');
    if (colon != std::string::npos) key.erase(0, colon + 1);
    if (key == "STATE") {
      if (value == "1" || value == "ON" || value == "RUN") a.running = true;
      else if (value == "0" || value == "OFF" || value == "STOP") a.running = false;
      else continue;
    } else if (key == "STOPAFTER") {
      if (value == "SEQUENCE" || value == "SEQ") a.stop_after_sequence = true;
      else if (value == "RUNSTOP" || value == "RUNST") a.stop_after_sequence = false;
      else continue;
    } else if (key == "MODE" || key == "MOD") {
      if (value == "SAMPLE" || value == "SAM") a.mode = AcquireMode::Sample;
      else if (value == "PEAKDETECT" || value == "PEAK") a.mode = AcquireMode::PeakDetect;
      else if (value == "AVERAGE" || value == "AVE") a.mode = AcquireMode::Average;
      else if (value == "AUTO") a.auto_trigger = true;
      else if (value == "NORMAL" || value == "NORM") a.auto_trigger = false;
      else continue;
    } else if (key == "NUMAVG") {
      const auto n = number(value);
      if (!n || *n == 0 || *n > 10000) continue;
      a.numavg = static_cast<unsigned>(*n);
    } else if (key == "NUMACQ") {
      a.numacq = number(value);
      if (!a.numacq) continue;
    } else if (key == "SCALE" || key == "SCA") {
      char* end = nullptr;
      const double v = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(v > 0) || v > 1e3) continue;
      a.seconds_per_div = v;
    } else if (key == "PT_FMT") {
      if (value == "ENV") a.pairs = true;
      else if (value == "Y") a.pairs = false;
      else continue;
    } else {
      continue;
    }
    any = true;
  }
  if (any) *out = a;
  return any;
}

std::optional<int> first_displayed(std::string_view text) {
  size_t start = 0;
  for (int channel = 0; channel < 4 && start <= text.size(); ++channel) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = trim(text.substr(start, end - start));
    const size_t blank = part.rfind(' ');
    if (blank != std::string_view::npos) {
      // With a header it must name this channel.
      const std::string name = upper(part.substr(0, blank));
      const std::string want = "CH" + std::to_string(channel + 1);
      if (name.size() < want.size() || name.compare(name.size() - want.size(), want.size(), want) != 0)
        return std::nullopt;
      part = trim(part.substr(blank + 1));
    }
    if (part == "1") return channel;
    if (part != "0") return std::nullopt;
    start = end + 1;
  }
  return std::nullopt;
}

const char* hold_text(HoldKind h) {
  switch (h) {
    case HoldKind::Held: return "held by the viewer";
    case HoldKind::HeldNotNew: return "held by the viewer (not a new acquisition)";
    case HoldKind::AlreadyStopped: return "already stopped";
    case HoldKind::Single: return "single sequence";
    case HoldKind::FreeRunning: return "free running";
    case HoldKind::NotAnswered: return "not answered";
    case HoldKind::Unknown: break;
  }
  return "";
}

records::AcquisitionFields record_fields(const AcquisitionInfo& a) {
  records::AcquisitionFields f;
  switch (a.mode) {
    case AcquireMode::Sample: f.mode = "sample"; break;
    case AcquireMode::PeakDetect: f.mode = "peak detect"; break;
    case AcquireMode::Average: f.mode = "average"; break;
    case AcquireMode::Unknown: break;
  }
  if (a.mode == AcquireMode::Average) f.average_count = a.numavg;
  f.hold = hold_text(a.hold);
  if (a.scan) f.hold += ", a scan: about one division invalid at its moving point";
  f.count = a.count;
  f.pairs = a.pairs;
  return f;
}

std::string acquisition_text(const records::AcquisitionFields& f) {
  if (f.hold == hold_text(HoldKind::FreeRunning) || f.hold == hold_text(HoldKind::NotAnswered))
    return std::string(f.hold == hold_text(HoldKind::FreeRunning) ? "free running"
                                                                  : "acquisition not answered") +
           ": channels may come from different triggers";
  // The most telling first: the strip cuts from the end what does not fit.
  std::string s = f.hold;
  const auto add = [&s](const std::string& part) {
    if (!part.empty()) s += s.empty() ? part : ", " + part;
  };
  std::string mode = f.mode;
  if (mode == "average" && f.average_count) mode += " of " + std::to_string(f.average_count);
  if (!mode.empty() && f.pairs) mode += " pairs";
  add(mode);
  if (f.count) add("acquisition " + std::to_string(*f.count));
  return s;
}

}  // namespace control
