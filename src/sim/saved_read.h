// A read that tdsview saved, served again by the simulated instrument: its settings (the
// CSV files' "#" lines) and its records (their levels) in place of the scenario's, so that
// the viewer shows the read again without the instrument.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "sim/signals.h"

namespace sim {

// The CSV files of the saved read at `path`: a read's stamp ("DIR/20261220-054144-226"),
// any of its files (a CSV or its PNG), or a directory, meaning the latest read in it.
// Throws ScenarioError when there is none, or when its save was cut (incomplete_marker).
std::vector<std::string> saved_read_files(const std::string& path);

// One channel's file of a saved read, as the file says it: its "#" fields (an empty value
// was never read), its levels (0 where none came), how many came, and why its block did not
// frame (empty when it did).
struct SavedChannel {
  size_t channel = 0;   // 0 to 3
  std::string file;
  std::map<std::string, std::string> fields;
  std::vector<int8_t> levels;   // kRecordLength of them
  size_t points = kRecordLength;
  std::string damage;
  std::string field(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

// The files of the saved read at `path`, each a whole, well-formed record of the viewer's:
// its "#" lines, the header row and exactly one row a sample in order, with levels that are
// whole numbers from -128 to 127 (empty only behind "# points,N"). Throws ScenarioError with
// "FILE:LINE: reason" for a file that is not, and "FILE: reason" for one that cannot be read.
std::vector<SavedChannel> load_saved_read(const std::string& path);

// The saved read at `path` over `s`: the channels it has files for are on with their
// settings and levels, the others off; the time base and trigger from its files. A value
// the files leave empty is one never read: the replies leave it out. Throws ScenarioError
// naming the file.
void apply_saved_read(Scenario& s, const std::string& path);
void apply_saved_read(Scenario& s, const std::vector<SavedChannel>& read);

}  // namespace sim
