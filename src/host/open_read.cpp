// Opening a read's CSV or session file: read whole (a bounded size), parsed by the export's
// readers into records, whose fields and levels the simulated instrument takes as it takes a
// channel's file.
#include "host/open_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <regex>

#include "export/csv_text.h"
#include "export/read_csv.h"
#include "export/sigrok_session.h"
#include "sim/saved_read.h"

namespace host {
namespace {

// Far more than a read's largest file (four channels of 2500 samples as text).
constexpr off_t kLargestFile = 4 << 20;

const std::regex kStampName(R"((\d{8}-\d{6}-\d{3})(-CH[1-4]\.csv|-view\.png|\.csv|\.sr|\.png))");

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw sim::ScenarioError(path + ": " + std::strerror(errno));
  struct stat st{};
  std::string text;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestFile) {
    close(fd);
    throw sim::ScenarioError(path + (S_ISREG(st.st_mode) ? ": larger than a saved read"
                                                          : ": not a regular file"));
  }
  text.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  text.resize(got);
  return text;
}

// The file of the read named by `path` that holds all of it; empty when there is none.
std::string whole_read_file(const std::string& path) {
  std::string prefix = path;
  if (is_directory(path)) {
    std::string latest;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::cmatch m;
        if (std::regex_match(e->d_name, m, kStampName) && m[1].str() > latest) latest = m[1].str();
      }
      closedir(d);
    }
    if (latest.empty()) return {};
    prefix = path + "/" + latest;
  } else {
    for (const char* tail : {"-view.png", ".png"})
      if (ends_with(prefix, tail)) prefix.resize(prefix.size() - std::strlen(tail));
  }
  for (const char* tail : {".csv", ".sr"})
    if (is_file(prefix + tail)) return prefix + tail;
  return {};
}

void apply_records(sim::Scenario& s, const std::vector<records::ChannelRecord>& read,
                   const std::string& file) {
  for (sim::ChannelSetup& c : s.channel) c.on = false;
  for (const records::ChannelRecord& r : read) {
    std::map<std::string, std::string> fields;
    for (const records::RecordField& f : records::record_fields(r)) fields[f.name] = f.value;
    std::vector<int8_t> levels;
    for (int16_t level : r.levels) levels.push_back(int8_t(level));
    sim::apply_saved_channel(s, r.channel, fields, levels, file);
  }
}

}  // namespace

void apply_opened_read(sim::Scenario& s, const std::string& path) {
  const bool whole = (ends_with(path, ".csv") && !std::regex_search(path, std::regex(R"(-CH[1-4]\.csv$)"))) ||
                     ends_with(path, ".sr");
  std::string file = whole ? path : std::string();
  if (!whole) {
    try {
      sim::apply_saved_read(s, path);
      return;
    } catch (const sim::ScenarioError&) {
      file = whole_read_file(path);   // a read saved without the channels' files
      if (file.empty()) throw;
    }
  }
  // A save cut before all its files were in place leaves its marker.
  const std::string prefix = file.substr(0, file.rfind('.'));
  struct stat st{};
  if (lstat(sim::incomplete_marker(prefix).c_str(), &st) == 0)
    throw sim::ScenarioError(file + ": the save of this read was cut before all its files were "
                             "in place (" + sim::incomplete_marker(prefix) + ")");
  const std::string text = read_file(file);
  std::vector<records::ChannelRecord> read;
  std::string why;
  const bool ok = ends_with(file, ".sr") ? records::parse_sigrok_session(text, &read, &why)
                                         : records::parse_read_csv(text, &read, &why);
  if (!ok) throw sim::ScenarioError(file + ": " + why);
  if (read.empty()) throw sim::ScenarioError(file + ": no channel in it");
  apply_records(s, read, file);
}

}  // namespace host
