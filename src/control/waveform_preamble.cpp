// Taking the waveform preamble apart and making one from a saved record.
#include "control/waveform_preamble.h"

#include <cmath>
#include <cstdlib>

#include "records/record_volts.h"

namespace control {

namespace {

const char* const kNames[kOwnSources] = {"MATH", "REFA", "REFB", "REFC", "REFD"};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The fields of a reply, split at ";" outside quotes, each as its last keyword and its value.
struct Field {
  std::string key;
  std::string value;
};

std::vector<Field> fields_of(std::string_view answer) {
  std::vector<Field> out;
  std::string part;
  bool quoted = false;
  auto finish = [&] {
    size_t start = part.find_first_not_of(' ');
    if (start == std::string::npos) start = part.size();
    const size_t blank = part.find(' ', start);
    std::string head = part.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    std::string value = blank == std::string::npos ? "" : part.substr(blank + 1);
    const size_t colon = head.rfind(':');
    if (colon != std::string::npos) head = head.substr(colon + 1);
    out.push_back(Field{upper(head), value});
    part.clear();
  };
  for (char c : answer) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) finish();
    else part += c;
  }
  finish();
  return out;
}

std::string unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

bool number(const std::string& text, double* out) {
  if (text.empty() || text.size() > 40) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

const char* own_source_name(OwnSource s) { return kNames[size_t(s) % kOwnSources]; }

bool parse_own_source(std::string_view word, OwnSource* s) {
  const std::string w = upper(word);
  for (int i = 0; i < kOwnSources; ++i)
    if (w == kNames[i]) {
      *s = OwnSource(i);
      return true;
    }
  return false;
}

bool parse_waveform_preamble(std::string_view answer, WaveformScaling* out, std::string* why) {
  WaveformScaling s;
  // Each field by its long or short keyword.
  struct Want {
    const char* long_name;
    const char* short_name;
    bool needed;
    bool seen = false;
  } want[] = {{"NR_PT", "NR_P", true},  {"XINCR", "XIN", true},  {"XZERO", "XZE", true},
              {"YMULT", "YMU", true},   {"YOFF", "YOF", true},   {"YZERO", "YZE", true},
              {"PT_OFF", "PT_O", false}, {"PT_FMT", "PT_F", false}, {"XUNIT", "XUN", false},
              {"YUNIT", "YUN", false},  {"WFID", "WFI", false},  {"BYT_NR", "BYT_N", false},
              {"BN_FMT", "BN_F", false}, {"ENCDG", "ENC", false}};
  for (const Field& f : fields_of(answer)) {
    for (Want& w : want) {
      if (f.key != w.long_name && f.key != w.short_name) continue;
      w.seen = true;
      const std::string name = w.long_name;
      double v = 0;
      const bool numeric = name == "NR_PT" || name == "XINCR" || name == "XZERO" ||
                           name == "YMULT" || name == "YOFF" || name == "YZERO" ||
                           name == "PT_OFF" || name == "BYT_NR";
      if (numeric && !number(f.value, &v)) {
        if (why) *why = "the preamble's " + name + " is no number";
        return false;
      }
      if (name == "NR_PT") s.points = v >= 1 && v <= 1e6 ? size_t(std::lround(v)) : 0;
      else if (name == "XINCR") s.xincr = v;
      else if (name == "XZERO") s.xzero = v;
      else if (name == "YMULT") s.ymult = v;
      else if (name == "YOFF") s.yoff = v;
      else if (name == "YZERO") s.yzero = v;
      else if (name == "PT_OFF") s.pt_off = int(std::lround(std::fmax(-1e6, std::fmin(1e6, v))));
      else if (name == "BYT_NR") s.width = v == 2 ? 2 : 1;
      else if (name == "PT_FMT") s.envelope = upper(f.value) == "ENV";
      else if (name == "XUNIT") s.xunit = unquote(f.value);
      else if (name == "YUNIT") s.yunit = unquote(f.value);
      else if (name == "WFID") s.wfid = unquote(f.value);
      else if (name == "BN_FMT") s.positive = upper(f.value) == "RP";
      else if (name == "ENCDG") s.ascii = upper(f.value).compare(0, 3, "ASC") == 0;
    }
  }
  for (const Want& w : want)
    if (w.needed && !w.seen) {
      if (why) *why = std::string("the preamble has no ") + w.long_name;
      return false;
    }
  if (s.points == 0 || s.ymult == 0 || s.xincr <= 0) {
    if (why) *why = "the preamble's points or scales are not usable";
    return false;
  }
  *out = std::move(s);
  return true;
}

bool block_levels(const std::string& block, const WaveformScaling& s, std::vector<int16_t>* out,
                  std::string* why) {
  const size_t width = s.width == 2 ? 2 : 1;
  if (block.size() != s.points * width) {
    if (why)
      *why = "its block holds " + std::to_string(block.size() / width) + " points, its preamble says " +
             std::to_string(s.points);
    return false;
  }
  out->clear();
  out->reserve(s.points);
  for (size_t i = 0; i < block.size(); i += width) {
    const int u = static_cast<uint8_t>(block[i]);
    out->push_back(int16_t(s.positive ? u - 128 : int8_t(u)));
  }
  return true;
}

bool scaling_of_record(const records::ChannelRecord& r, WaveformScaling* out, std::string* why) {
  const auto vpd = records::volts_per_div(r);
  const auto ground = records::ground_level(r);
  const auto tpd = records::time_per_div(r);
  const auto hpos = records::horizontal_position(r);
  if (!r.damage.empty() || r.points != size_t(records::kRecordLength) ||
      r.levels.size() != size_t(records::kRecordLength)) {
    if (why) *why = "the record is not whole";
    return false;
  }
  if (!vpd || !ground || !tpd || !hpos) {
    if (why) *why = "its scale, position or time base was not read";
    return false;
  }
  WaveformScaling s;
  s.points = r.levels.size();
  s.envelope = r.acquisition.pairs;
  s.xincr = *tpd / records::kSamplesPerDivision;
  s.xzero = *hpos - double(records::kRecordCentre) * s.xincr;
  s.xunit = "s";
  s.ymult = *vpd / 25.0;
  s.yoff = *ground;
  s.yzero = 0;
  s.yunit = "Volts";
  *out = std::move(s);
  return true;
}

}  // namespace control
