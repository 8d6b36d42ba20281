// The file names of a read, built from its stamp.
#include "formats/file_names.h"

#include "formats/read_formats.h"

namespace formats {

using records::Stamp;
using records::parse_stamp_text;
using records::stamp_text;

namespace {

// Joins a directory and a name with exactly one "/" between them.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string read_file_tail(ReadFileKind kind, unsigned channel) {
  std::string tail = read_format(kind).tail;
  const size_t at = tail.find('#');
  if (at != std::string::npos) tail.replace(at, 1, std::to_string(channel + 1));
  return tail;
}

std::optional<ReadFileKind> read_file_kind(std::string_view name, unsigned* channel) {
  const auto ends_with = [&name](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  // The longest tail that the name ends with: some tails end as a shorter one does.
  std::optional<ReadFileKind> kind;
  unsigned kind_channel = 0;
  size_t longest = 0;
  for (const ReadFormat& f : read_formats())
    for (unsigned ch = 0; ch < (f.per_channel() ? 4u : 1u); ++ch) {
      const std::string tail = read_file_tail(f.kind, ch);
      if (tail.size() <= longest || !ends_with(tail)) continue;
      kind = f.kind;
      kind_channel = ch;
      longest = tail.size();
    }
  if (channel != nullptr && kind && read_format(*kind).per_channel()) *channel = kind_channel;
  return kind;
}

ReadLayout::ReadLayout(const std::string& dir, const std::string& stamp)
    : stamp_(stamp), prefix_(join(dir, stamp)) {}

ReadLayout::ReadLayout(const std::string& dir, const Stamp& stamp)
    : ReadLayout(dir, stamp_text(stamp)) {}

std::optional<ReadLayout> ReadLayout::of_file(const std::string& path, ReadFileKind* kind,
                                              unsigned* channel) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(path).substr(start);
  unsigned ch = 0;
  const std::optional<ReadFileKind> k = read_file_kind(name, &ch);
  if (!k) return std::nullopt;
  const std::string_view stamp = name.substr(0, name.size() - read_file_tail(*k, ch).size());
  if (!parse_stamp_text(stamp)) return std::nullopt;
  if (kind != nullptr) *kind = *k;
  if (channel != nullptr) *channel = ch;
  ReadLayout read{std::string(), std::string(stamp)};
  read.prefix_ = path.substr(0, start) + read.stamp_;
  return read;
}

std::string ReadLayout::file(ReadFileKind kind, unsigned channel) const {
  return prefix_ + read_file_tail(kind, channel);
}

std::string ReadLayout::incomplete_marker() const { return formats::incomplete_marker(prefix_); }

std::string incomplete_marker(const std::string& read_prefix) { return read_prefix + ".incomplete"; }

std::string record_file_path(const std::string& dir, const Stamp& s, unsigned ch) {
  return ReadLayout(dir, s).file(ReadFileKind::kChannel, ch);
}

std::string screen_file_path(const std::string& dir, const Stamp& s) {
  return ReadLayout(dir, s).file(ReadFileKind::kScreen);
}

std::string read_csv_path(const std::string& dir, const Stamp& s) {
  return ReadLayout(dir, s).file(ReadFileKind::kReadCsv);
}

std::string sigrok_path(const std::string& dir, const Stamp& s) {
  return ReadLayout(dir, s).file(ReadFileKind::kSession);
}

std::string view_file_path(const std::string& dir, const Stamp& s) {
  return ReadLayout(dir, s).file(ReadFileKind::kView);
}

}  // namespace formats
