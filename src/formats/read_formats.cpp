// The table of a read's files and the writers the formats make themselves.
#include "formats/read_formats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/csv_text.h"
#include "formats/read_csv.h"
#include "formats/sigrok_session.h"

namespace formats {
namespace {

// Delay and phase are measured against the read's first channel, when it has several.
bool write_channel_csv(const ReadToWrite& read, std::string* bytes, std::string*) {
  *bytes = csv_text(*read.channel, read.records.size() > 1 ? &read.records.front() : nullptr);
  return true;
}

bool write_read_csv(const ReadToWrite& read, std::string* bytes, std::string*) {
  *bytes = read_csv_text(read.records);
  return true;
}

bool write_session(const ReadToWrite& read, std::string* bytes, std::string* why) {
  return sigrok_session(read.records, bytes, why);
}

// The instrument's setup as it answered SET? before the read, one line; none when it did not.
bool write_setup(const ReadToWrite& read, std::string* bytes, std::string*) {
  if (read.records.empty() || read.records.front().setup.empty()) bytes->clear();
  else *bytes = read.records.front().setup + "\n";
  return true;
}

}  // namespace

bool ReadFormat::per_channel() const { return std::strchr(tail, '#') != nullptr; }

const std::vector<ReadFormat>& read_formats() {
  static const std::vector<ReadFormat> table = {
      // kind                  id             tail             default write / read
      {ReadFileKind::kChannel,  "channel-csv", "-CH#.csv",      true,  write_channel_csv,
       read_channel_file},
      {ReadFileKind::kReadCsv,  "read-csv",    ".csv",          true,  write_read_csv,
       read_read_csv_file},
      {ReadFileKind::kSession,  "sr",          ".sr",           false, write_session,
       read_session_file},
      {ReadFileKind::kSpectrum, nullptr,       "-spectrum.csv", false, nullptr, nullptr},
      {ReadFileKind::kSetup,    nullptr,       "-setup.txt",    false, write_setup, nullptr},
      {ReadFileKind::kScreen,   "screen",      ".png",          true,  nullptr, nullptr},
      {ReadFileKind::kView,     "view",        "-view.png",     false, nullptr, nullptr},
      // The instrument's own waveforms, written by the host when it reads them.
      {ReadFileKind::kMath,     nullptr,       "-MATH.csv",     false, nullptr, nullptr},
      {ReadFileKind::kRefA,     nullptr,       "-REFA.csv",     false, nullptr, nullptr},
      {ReadFileKind::kRefB,     nullptr,       "-REFB.csv",     false, nullptr, nullptr},
      {ReadFileKind::kRefC,     nullptr,       "-REFC.csv",     false, nullptr, nullptr},
      {ReadFileKind::kRefD,     nullptr,       "-REFD.csv",     false, nullptr, nullptr},
      // The instrument's own screen image (X), of its own stamp; no save writes it.
      {ReadFileKind::kHardcopy, nullptr,       "-hardcopy.png", false, nullptr, nullptr},
  };
  return table;
}

const ReadFormat& read_format(ReadFileKind kind) {
  for (const ReadFormat& f : read_formats())
    if (f.kind == kind) return f;
  // A kind without its entry is a fault of the build, found by the first save or open.
  std::fprintf(stderr, "tdsview: no format for the read's file kind %d\n", int(kind));
  std::abort();
}

}  // namespace formats
