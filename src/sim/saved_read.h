// A read that tdsview saved, served again by the simulated instrument: its settings (the
// files' "#" fields) and its records (their levels) in place of the scenario's, so that
// the viewer shows the read again without the instrument.
#pragma once

#include <string>

#include "formats/saved_read.h"
#include "sim/scenario.h"

namespace sim {

// The saved read at `path` (its channels' own files, formats::load_saved_read) over `s`: the
// channels it has files for are on with their settings and levels, the others off; the time
// base and trigger from its files. A value the files leave empty is one never read: the
// replies leave it out. Throws formats::SavedReadError naming the file.
void apply_saved_read(Scenario& s, const std::string& path);
void apply_saved_read(Scenario& s, const formats::SavedRead& read);

}  // namespace sim
