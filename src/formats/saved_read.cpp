// Reading a saved read back. A channel's own file: "# name,value" lines, then the header row
// and one "index,time_s,level,volts" row a sample, each checked as the viewer writes it. A
// read's CSV or session file: read whole through the bounded file reader and parsed by its
// format's reader into records, whose fields and levels become the read's channels as a
// channel's own file gives them.
#include "formats/saved_read.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/file_access.h"
#include "base/text.h"
#include "formats/csv_text.h"
#include "formats/file_names.h"
#include "formats/read_csv.h"
#include "formats/read_formats.h"
#include "formats/sigrok_session.h"

namespace formats {
namespace {

constexpr size_t kRecordLength = base::kRecordLength;

// A record file holds 2500 rows of about 40 characters and a few dozen comment lines.
constexpr size_t kMaxSavedFile = 1u << 20;

// A path that cannot be looked at for a reason other than its absence (no access, a loop
// of links) is an error of its own, not "no saved read there".
void check_reachable(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR)
    throw SavedReadError(base::echo_text(path) + ": " + std::strerror(errno));
}

// The stamp of the latest read in a directory (names sort by time); empty when none.
std::string latest_stamp(const std::string& dir) {
  std::string best;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) throw SavedReadError(base::echo_text(dir) + ": " + std::strerror(errno));
  while (dirent* e = readdir(d)) {
    ReadFileKind kind;
    const auto read = ReadLayout::of_file(e->d_name, &kind);
    if (read && kind == ReadFileKind::kChannel && read->stamp() > best)
      best = read->stamp();
  }
  closedir(d);
  return best;
}

// "DIR/STAMP" of a path that names a read by its stamp or by one of its files (its PNG even
// when the name is no stamp); a directory's is its latest read with a channel's own file.
std::string channel_read_prefix(const std::string& path) {
  if (base::is_directory(path)) {
    const std::string stamp = latest_stamp(path);
    return stamp.empty() ? std::string() : path + "/" + stamp;
  }
  if (const auto read = ReadLayout::of_file(path)) return read->prefix();
  const std::string png = read_file_tail(ReadFileKind::kScreen);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.size() > png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0)
    return path.substr(0, path.size() - png.size());
  return path;
}

// "FILE:LINE: reason".
[[noreturn]] void refuse(const std::string& path, size_t line, const std::string& why) {
  throw SavedReadError(path + ":" + std::to_string(line) + ": " + why);
}

// A whole number from -128 to 127, written as the viewer writes it.
bool level_from(const std::string& cell, int8_t* out) {
  if (cell.empty() || cell.size() > 4) return false;
  size_t i = cell[0] == '-' ? 1 : 0;
  if (i == cell.size()) return false;
  long v = 0;
  for (; i < cell.size(); ++i) {
    if (cell[i] < '0' || cell[i] > '9') return false;
    v = v * 10 + (cell[i] - '0');
  }
  if (cell[0] == '-') v = -v;
  if (v < -128 || v > 127) return false;
  *out = static_cast<int8_t>(v);
  return true;
}

// A count of points from 0 to kRecordLength.
bool count_from(const std::string& text, size_t* out) {
  if (text.empty() || text.size() > 4) return false;
  size_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + size_t(c - '0');
  }
  if (v > kRecordLength) return false;
  *out = v;
  return true;
}

// The cells of a row into `cells`, which keeps its room from row to row: a file's 2500 rows
// cost no allocation each.
void cells_of(const std::string& row, std::vector<std::string>& cells) {
  size_t n = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = row.find(',', from);
    if (n == cells.size()) cells.emplace_back();
    cells[n++].assign(row, from, comma == std::string::npos ? std::string::npos : comma - from);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  cells.resize(n);
}

SavedChannel read_saved_file(const std::string& path, size_t channel) {
  std::string text, why;
  if (!base::read_small_file(path, kMaxSavedFile, "larger than any record tdsview writes", &text, &why))
    throw SavedReadError(why);
  SavedChannel f;
  f.channel = channel;
  f.file = path;
  f.levels.assign(kRecordLength, 0);
  std::string line;
  std::vector<std::string> cells;
  size_t at = 0;          // the line number of `line`
  bool header = false;
  bool pairs = false;     // pair,time_s,min_level,max_level,...: two levels a row
  size_t rows = 0;
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    line.assign(text, from, end - from);
    from = end + 1;
    ++at;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      if (line.rfind("# ", 0) == 0) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos) f.fields[line.substr(2, comma - 2)] = line.substr(comma + 1);
        continue;
      }
      pairs = line == "pair,time_s,min_level,max_level,min_v,max_v";
      if (!pairs && line != "index,time_s,level,volts")
        refuse(path, at, "not a saved record: no header row");
      header = true;
      const std::string points = f.field("points");
      if (f.fields.count("points") && !count_from(points, &f.points))
        refuse(path, at, "\"# points," + points + "\" is no count of points");
      f.damage = f.field("damaged");
      if (f.fields.count("damaged") && f.damage.empty()) f.damage = "damaged";
      continue;
    }
    const size_t want_rows = pairs ? kRecordLength / 2 : kRecordLength;
    const size_t per_row = pairs ? 2 : 1;
    if (rows == want_rows) refuse(path, at, "more than " + std::to_string(want_rows) + " rows");
    cells_of(line, cells);
    if (cells.size() != 2 + 2 * per_row)
      refuse(path, at, "a row has " + std::to_string(2 + 2 * per_row) + " cells, this one " +
                           std::to_string(cells.size()));
    if (cells[0] != std::to_string(rows))
      refuse(path, at, "row \"" + cells[0] + "\" where row " + std::to_string(rows) + " belongs");
    for (size_t k = 0; k < per_row; ++k) {
      const size_t i = rows * per_row + k;
      const std::string& cell = cells[2 + k];
      // A pair is saved only when both of its samples came.
      const bool came = pairs ? rows * 2 + 1 < f.points : i < f.points;
      if (came) {
        if (!level_from(cell, &f.levels[i]))
          refuse(path, at, "level \"" + cell + "\" is not a whole number from -128 to 127");
      } else if (!cell.empty()) {
        refuse(path, at, "a level behind \"# points," + std::to_string(f.points) + "\"");
      }
    }
    ++rows;
  }
  if (at == 0) refuse(path, 1, "empty file");
  if (!header) refuse(path, at, "not a saved record: no header row");
  const size_t want_rows = pairs ? kRecordLength / 2 : kRecordLength;
  if (rows != want_rows)
    refuse(path, at, std::to_string(want_rows) + " rows expected, " + std::to_string(rows) +
                         " found");
  return f;
}

// Far more than a read's largest file (four channels of 2500 samples as text).
constexpr size_t kLargestFile = 4u << 20;

// "DIR/STAMP" of a stamp, a file of the read or a directory (its latest read of any file
// but the instrument's screen images, which hold no records); empty for a directory without
// one.
std::string any_read_prefix(const std::string& path) {
  if (base::is_directory(path)) {
    std::string latest;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) throw SavedReadError(base::echo_text(path) + ": " + std::strerror(errno));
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
    if (base::present(prefix + read_file_tail(ReadFileKind::kChannel, ch))) return true;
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

// A whole read's file (its CSV or its session file), read whole and parsed by `parse`.
using RecordsParser = bool (*)(const std::string& text, std::vector<records::ChannelRecord>* read,
                               std::string* why);
void read_whole(const std::string& file, RecordsParser parse, SavedRead* opened) {
  const std::string shown = base::echo_text(file);
  // A save cut before all its files were in place leaves its marker.
  const std::string prefix = file.substr(0, file.rfind('.'));
  if (base::present(incomplete_marker(prefix)))
    throw SavedReadError(shown + ": the save of this read was cut before all its files "
                             "were in place (" + base::echo_text(incomplete_marker(prefix)) +
                             ")");
  std::string text, why;
  if (!base::read_small_file(file, kLargestFile, "larger than any read tdsview writes", &text,
                            &why))
    throw SavedReadError(why);
  std::vector<records::ChannelRecord> read;
  if (!parse(text, &read, &why)) throw SavedReadError(refusal(shown, base::echo_text(why)));
  if (read.empty()) throw SavedReadError(shown + ": no channel in it");
  for (const records::ChannelRecord& r : read) {
    SavedChannel c;
    c.channel = r.channel;
    c.file = file;
    for (const RecordField& f : record_fields(r)) c.fields[f.name] = f.value;
    // A file that does not say when it was read leaves the record's time at its start value,
    // which is no time of the read.
    std::string& read_at = c.fields["read_at"];
    if (read_at == records::stamp_iso_text(records::Stamp{})) read_at.clear();
    for (int16_t level : r.levels) c.levels.push_back(int8_t(level));
    c.points = r.points;
    c.damage = r.damage;
    opened->push_back(std::move(c));
  }
}


}  // namespace

void read_channel_file(const std::string& path, unsigned channel, SavedRead* read) {
  read->push_back(read_saved_file(path, channel));
}

void read_read_csv_file(const std::string& path, unsigned, SavedRead* read) {
  read_whole(path, parse_read_csv, read);
}

void read_session_file(const std::string& path, unsigned, SavedRead* read) {
  read_whole(path, parse_sigrok_session, read);
}

std::vector<std::string> saved_read_files(const std::string& path) {
  check_reachable(path);
  const std::string prefix = channel_read_prefix(path);
  std::vector<std::string> files;
  for (unsigned ch = 0; ch < 4 && !prefix.empty(); ++ch) {
    const std::string file = prefix + read_file_tail(ReadFileKind::kChannel, ch);
    if (base::present(file)) files.push_back(file);
  }
  if (files.empty()) throw SavedReadError(path + ": no saved read there");
  struct stat st{};
  if (lstat(incomplete_marker(prefix).c_str(), &st) == 0)
    throw SavedReadError(base::echo_text(prefix) + ": the save of this read was cut before all its files "
                        "were in place (" + base::echo_text(incomplete_marker(prefix)) + ")");
  return files;
}

SavedRead load_saved_read(const std::string& path) {
  SavedRead read;
  const ReadFormat& channel_file = read_format(ReadFileKind::kChannel);
  for (const std::string& file : saved_read_files(path)) {
    unsigned channel = 0;
    read_file_kind(file, &channel);
    channel_file.read(file, channel, &read);
  }
  return read;
}

SavedRead load_read(const std::string& path) {
  unsigned channel = 0;
  if (const std::optional<ReadFileKind> kind = read_file_kind(path, &channel)) {
    const ReadFormat& f = read_format(*kind);
    if (f.read != nullptr && !f.per_channel()) {
      SavedRead read;
      f.read(path, channel, &read);
      return read;
    }
  }
  // A read saved without the channels' files: its first whole file in the table's order (the
  // read's CSV file, else its session file).
  const std::string prefix = any_read_prefix(path);
  if (!prefix.empty() && !has_channel_files(prefix))
    for (const ReadFormat& f : read_formats()) {
      if (f.read == nullptr || f.per_channel()) continue;
      const std::string file = prefix + read_file_tail(f.kind);
      if (!base::present(file)) continue;
      SavedRead read;
      f.read(file, 0, &read);
      return read;
    }
  return load_saved_read(path);
}

}  // namespace formats
