// Loading a saved read (for --open) from whichever file a save writes: the channels' own files,
// the read's CSV file (STAMP.csv) or its sigrok session file (STAMP.sr).
#pragma once

#include <string>
#include <vector>

#include "sim/saved_read.h"

namespace host {

// The saved read at `path`, as sim::load_saved_read gives it: a stamp, any file of the read,
// or a directory (its latest read). A path naming STAMP.csv or STAMP.sr is read from that
// file; a read saved without the channels' files is read from its CSV file or, without that,
// from its session file. Throws sim::SavedReadError: "FILE:LINE: reason" for a malformed
// line, "FILE: reason" otherwise.
std::vector<sim::SavedChannel> load_read(const std::string& path);

}  // namespace host
