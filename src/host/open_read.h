// --open for every file a save writes: a read's CSV file (STAMP.csv) and its sigrok session
// file (STAMP.sr) beside the channels' own files, which the simulated instrument reads.
#pragma once

#include <string>

#include "sim/scenario.h"

namespace host {

// The saved read at `path` over `s`, as sim::apply_saved_read takes it: a stamp, any file of
// the read, or a directory (its latest read). A read saved without the channels' files is
// opened from its CSV file or, without that, from its session file. Throws
// sim::ScenarioError naming the file and why it cannot be opened.
void apply_opened_read(sim::Scenario& s, const std::string& path);

}  // namespace host
