// A read that tdsview saved, read back as its files hold it: each channel's "#" fields and
// levels, whichever of the read's files they come from (the channels' own files, the read's
// CSV file or its sigrok session file). What is done with it (served again by a simulated
// instrument, shown as a reference) is for the reader's user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/instrument_facts.h"

namespace formats {

// A saved read that cannot be read: none at the path given, a save that was cut, a file
// that cannot be read or says what no read says. Its text names the path, file or line.
class SavedReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One channel of a saved read, as its file says it: its "#" fields (an empty value was
// never read), its levels (0 where none came), how many came, and why its block did not
// frame (empty when it did).
struct SavedChannel {
  size_t channel = 0;   // 0 to 3
  std::string file;
  std::map<std::string, std::string> fields;
  std::vector<int8_t> levels;   // kRecordLength of them
  size_t points = base::kRecordLength;
  std::string damage;
  std::string field(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

// A read's channels, in the order of their files.
using SavedRead = std::vector<SavedChannel>;

// The channels' own files of the saved read at `path`: a read's stamp
// ("DIR/20261220-054144-226"), any of its files (a CSV or its PNG), or a directory, meaning
// the latest read in it. Throws SavedReadError when there is none, or when its save was cut
// (incomplete_marker).
std::vector<std::string> saved_read_files(const std::string& path);

// The channels' own files of the saved read at `path`, each a whole, well-formed record of
// the viewer's: its "#" lines, the header row and exactly one row a sample in order, with
// levels that are whole numbers from -128 to 127 (empty only behind "# points,N"). Throws
// SavedReadError with "FILE:LINE: reason" for a file that is not, and "FILE: reason" for one
// that cannot be read.
SavedRead load_saved_read(const std::string& path);

// The saved read at `path`, from whichever file a save writes: as load_saved_read, but a
// path naming STAMP.csv or STAMP.sr is read from that file, and a read saved without the
// channels' files is read from its CSV file or, without that, from its session file.
// Throws SavedReadError: "FILE:LINE: reason" for a malformed line, "FILE: reason" otherwise.
SavedRead load_read(const std::string& path);

// The readers of the read's files (the format table's): a channel's own CSV file, the read's
// CSV file and its session file.
void read_channel_file(const std::string& path, unsigned channel, SavedRead* read);
void read_read_csv_file(const std::string& path, unsigned channel, SavedRead* read);
void read_session_file(const std::string& path, unsigned channel, SavedRead* read);

}  // namespace formats
