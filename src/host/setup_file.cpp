// Reading the setup a restore sends: from a setup file, or through a read's CSV file.
#include "host/setup_file.h"

#include "base/file_access.h"
#include "base/text.h"
#include "formats/read_formats.h"
#include "records/stamp.h"

namespace host {

namespace {

// The largest read CSV the viewer writes is well below this: four channels' samples and
// their comment lines.
constexpr size_t kMaxCsvBytes = 8u << 20;
constexpr const char* kSetupField = "# setup_file,";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The setup file a read's CSV names, beside it; false with the reason.
bool named_by_csv(const std::string& csv_path, std::string* path, std::string* why) {
  std::string text;
  if (!base::read_small_file(csv_path, kMaxCsvBytes, "larger than a read's CSV", &text, why))
    return false;
  size_t at = text.rfind(std::string("\n") + kSetupField);
  if (at == std::string::npos) {
    *why = base::echo_text(csv_path) + ": names no setup file (no \"setup_file\" line): not a read's CSV";
    return false;
  }
  at += 1 + std::string(kSetupField).size();
  std::string name = text.substr(at, text.find_first_of("\r\n", at) - at);
  if (name.empty()) {
    *why = base::echo_text(csv_path) + ": the read was saved without the instrument's setup";
    return false;
  }
  // Only a file of the read's own set, beside the CSV: a name, no path.
  const std::string tail = formats::read_format(formats::ReadFileKind::kSetup).tail;
  if (name.find('/') != std::string::npos || !ends_with(name, tail) ||
      !records::parse_stamp_text(name.substr(0, name.size() - tail.size()))) {
    *why = base::echo_text(csv_path) + ": its setup_file is no read's setup file: " +
           base::echo_text(name.substr(0, 80));
    return false;
  }
  const size_t slash = csv_path.rfind('/');
  *path = slash == std::string::npos ? name : csv_path.substr(0, slash + 1) + name;
  return true;
}

}  // namespace

bool load_setup_file(const std::string& path, control::SetupText* setup, std::string* origin,
                     std::string* why) {
  std::string file = path;
  if (ends_with(path, ".csv") && !named_by_csv(path, &file, why)) return false;
  std::string text;
  if (!base::read_small_file(file, control::kMaxSetupBytes, "larger than any setup, not one",
                            &text, why))
    return false;
  std::string reason;
  if (!control::SetupText::parse(text, setup, &reason)) {
    *why = base::echo_text(file) + ": not a setup: " + reason;
    return false;
  }
  *origin = file;
  return true;
}

}  // namespace host
