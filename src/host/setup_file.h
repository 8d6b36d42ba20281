// The setup files a restore takes (--restore PATH, the panel's restore): a saved read's
// STAMP-setup.txt (the instrument's SET? answer as it came), the CSV file of a read that
// names one (its "# setup_file,STAMP-setup.txt" line, a file beside it), or a setup file of
// the instrument's own (the same text, on one line or several). Each is outside input: read
// only as a regular file of bounded size and checked whole (control::SetupText) before
// anything of it is sent.
#pragma once

#include <string>

#include "control/setup_text.h"

namespace host {

// The setup `path` holds or names: *setup and *origin (the setup file's path). False, with
// "PATH: reason", for a file that cannot be read, a CSV that names no setup file, or a text
// that is not a setup.
bool load_setup_file(const std::string& path, control::SetupText* setup, std::string* origin,
                     std::string* why);

}  // namespace host
