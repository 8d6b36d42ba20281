// The save formats' names, from the table of a read's files.
#include "formats/save_formats.h"

#include "formats/read_formats.h"

namespace formats {
namespace {

uint32_t bit(ReadFileKind kind) { return uint32_t(1) << unsigned(kind); }

}  // namespace

SaveFormats::SaveFormats() {
  for (const ReadFormat& f : read_formats())
    if (f.id != nullptr && f.by_default) bits_ |= bit(f.kind);
}

bool SaveFormats::parse(const std::string& list, SaveFormats* out, std::string* why) {
  uint32_t bits = 0;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(at, comma - at);
    at = comma + 1;
    bool known = false;
    for (const ReadFormat& f : read_formats())
      if (f.id != nullptr && (name == f.id || name == "all")) {
        bits |= bit(f.kind);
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

std::string SaveFormats::names() {
  std::string t;
  for (const ReadFormat& f : read_formats())
    if (f.id != nullptr) t += (t.empty() ? "" : ", ") + std::string(f.id);
  return t;
}

bool SaveFormats::has(ReadFileKind kind) const {
  return read_format(kind).id == nullptr || (bits_ & bit(kind)) != 0;
}

std::string SaveFormats::text() const {
  std::string t;
  for (const ReadFormat& f : read_formats())
    if (f.id != nullptr && has(f.kind)) t += (t.empty() ? "" : ",") + std::string(f.id);
  return t;
}

}  // namespace formats
