// A read that tdsview saved, served again by the simulated instrument: its settings (the
// CSV files' "#" lines) and its records (their levels) in place of the scenario's, so that
// the viewer shows the read again without the instrument.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace sim {

// The CSV files of the saved read at `path`: a read's stamp ("DIR/20261220-054144-226"),
// any of its files (a CSV or its PNG), or a directory, meaning the latest read in it.
// Throws ScenarioError when there is none, or when its save was cut (incomplete_marker).
std::vector<std::string> saved_read_files(const std::string& path);

// The file that stands beside a read's files while they are put in place ("DIR/STAMP" +
// ".incomplete"): a save removes it once every file is there, so a save cut by SIGKILL or a
// power loss leaves it, and such a read is refused as cut.
std::string incomplete_marker(const std::string& read_prefix);

// The saved read at `path` over `s`: the channels it has files for are on with their
// settings and levels, the others off; the time base and trigger from its files. A value
// the files leave empty keeps the scenario's. Throws ScenarioError naming the file.
void apply_saved_read(Scenario& s, const std::string& path);

// One saved channel over `s`: on, with the settings of its fields (named as a record's CSV
// file names them, "probe", "volts_per_div", ...; an empty one keeps the scenario's) and its
// levels. Throws ScenarioError naming `file` and the field.
void apply_saved_channel(Scenario& s, size_t ch, const std::map<std::string, std::string>& fields,
                         const std::vector<int8_t>& levels, const std::string& file);

}  // namespace sim
