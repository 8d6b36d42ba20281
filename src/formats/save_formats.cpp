// The save formats' names.
#include "formats/save_formats.h"

namespace formats {
namespace {

struct Named {
  const char* name;
  SaveFormat format;
};
constexpr Named kFormats[] = {
    {"channel-csv", SaveFormat::kChannelCsv}, {"read-csv", SaveFormat::kReadCsv},
    {"sr", SaveFormat::kSigrok},              {"screen", SaveFormat::kScreen},
    {"view", SaveFormat::kView},
};

}  // namespace

bool SaveFormats::parse(const std::string& list, SaveFormats* out, std::string* why) {
  uint8_t bits = 0;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(at, comma - at);
    at = comma + 1;
    bool known = false;
    for (const Named& f : kFormats)
      if (name == f.name || name == "all") {
        bits |= uint8_t(f.format);
        known = true;
      }
    if (!known) {
      *why = name.empty() ? "an empty name in \"" + list + "\""
                          : "unknown format \"" + name + "\" (" + names() + " or all)";
      return false;
    }
  }
  out->bits_ = bits;
  return true;
}

const char* SaveFormats::names() { return "channel-csv, read-csv, sr, screen, view"; }

std::string SaveFormats::text() const {
  std::string t;
  for (const Named& f : kFormats)
    if (has(f.format)) t += (t.empty() ? "" : ",") + std::string(f.name);
  return t;
}

}  // namespace formats
