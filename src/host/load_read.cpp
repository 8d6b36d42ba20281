// Opening a read's CSV or session file: read whole through the bounded file reader, parsed
// by the export's readers into records, whose fields and levels become the channels a
// simulated instrument serves, as a channel's own file does.
#include "host/load_read.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/file_access.h"
#include "base/text.h"
#include "formats/csv_text.h"
#include "formats/file_names.h"
#include "formats/read_csv.h"
#include "formats/sigrok_session.h"

namespace host {
namespace {

// Far more than a read's largest file (four channels of 2500 samples as text).
constexpr size_t kLargestFile = 4u << 20;

using formats::ReadFileKind;
using formats::ReadLayout;

// "DIR/STAMP" of a stamp, a file of the read or a directory (its latest read of any file
// but the instrument's screen images, which hold no records); empty for a directory without
// one.
std::string read_prefix(const std::string& path) {
  if (base::is_directory(path)) {
    std::string latest;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) throw sim::SavedReadError(base::echo_text(path) + ": " + std::strerror(errno));
    while (dirent* e = readdir(d)) {
      ReadFileKind kind{};
      const auto read = ReadLayout::of_file(e->d_name, &kind);
      if (read && kind != ReadFileKind::kHardcopy && read->stamp() > latest) latest = read->stamp();
    }
    closedir(d);
    return latest.empty() ? std::string() : path + "/" + latest;
  }
  const auto read = ReadLayout::of_file(path);
  return read ? read->prefix() : path;
}

bool has_channel_files(const std::string& prefix) {
  for (unsigned ch = 0; ch < 4; ++ch)
    if (base::present(prefix + formats::read_file_tail(ReadFileKind::kChannel, ch))) return true;
  return false;
}

// "FILE:LINE: reason" of the CSV parser's "line N: reason"; "FILE: reason" else.
std::string refusal(const std::string& file, const std::string& why) {
  const std::string line = "line ";
  if (why.compare(0, line.size(), line) == 0) {
    const size_t colon = why.find(':');
    if (colon != std::string::npos)
      return file + ":" + why.substr(line.size(), colon - line.size()) + why.substr(colon);
  }
  return file + ": " + why;
}

std::vector<sim::SavedChannel> load_whole_read_file(const std::string& file) {
  const std::string shown = base::echo_text(file);
  // A save cut before all its files were in place leaves its marker.
  const std::string prefix = file.substr(0, file.rfind('.'));
  if (base::present(formats::incomplete_marker(prefix)))
    throw sim::SavedReadError(shown + ": the save of this read was cut before all its files "
                             "were in place (" + base::echo_text(formats::incomplete_marker(prefix)) +
                             ")");
  std::string text, why;
  if (!base::read_small_file(file, kLargestFile, "larger than any read tdsview writes", &text,
                            &why))
    throw sim::SavedReadError(why);
  std::vector<records::ChannelRecord> read;
  const bool ok = formats::read_file_kind(file) == ReadFileKind::kSession
                      ? formats::parse_sigrok_session(text, &read, &why)
                      : formats::parse_read_csv(text, &read, &why);
  if (!ok) throw sim::SavedReadError(refusal(shown, base::echo_text(why)));
  if (read.empty()) throw sim::SavedReadError(shown + ": no channel in it");
  std::vector<sim::SavedChannel> opened;
  for (const records::ChannelRecord& r : read) {
    sim::SavedChannel c;
    c.channel = r.channel;
    c.file = file;
    for (const formats::RecordField& f : formats::record_fields(r)) c.fields[f.name] = f.value;
    // A file that does not say when it was read leaves the record's time at its start value,
    // which is no time of the read.
    std::string& read_at = c.fields["read_at"];
    if (read_at == records::stamp_iso_text(records::Stamp{})) read_at.clear();
    for (int16_t level : r.levels) c.levels.push_back(int8_t(level));
    c.points = r.points;
    c.damage = r.damage;
    opened.push_back(std::move(c));
  }
  return opened;
}

}  // namespace

std::vector<sim::SavedChannel> load_read(const std::string& path) {
  const std::optional<ReadFileKind> kind = formats::read_file_kind(path);
  if (kind == ReadFileKind::kSession || kind == ReadFileKind::kReadCsv)
    return load_whole_read_file(path);
  // A read saved without the channels' files: its CSV file, else its session file.
  const std::string prefix = read_prefix(path);
  if (!prefix.empty() && !has_channel_files(prefix))
    for (ReadFileKind whole : {ReadFileKind::kReadCsv, ReadFileKind::kSession}) {
      const std::string file = prefix + formats::read_file_tail(whole);
      if (base::present(file)) return load_whole_read_file(file);
    }
  return sim::load_saved_read(path);
}

}  // namespace host
