// Where the file of a --scenario argument is: a path as given, or the name of an installed
// scenario (`factory` is share/tdsview/scenarios/factory.scn), so that a packaged program
// finds its examples without the user knowing where they were installed.
#pragma once

#include <string>
#include <vector>

#include "sim/scenario.h"

namespace sim {

// The directories installed scenarios are looked for in, in order: share/tdsview/scenarios
// beside the bin/ of the program at `exe_path` (an installed tree that is moved or unpacked
// elsewhere still finds its own); for a program in its CMake build tree, the source tree's
// src/sim/scenarios; then the data directory the build was configured with.
std::vector<std::string> scenario_dirs(const std::string& exe_path);

// The file `arg` stands for: `arg` itself when it holds a '/' or names an existing file;
// otherwise NAME.scn (or NAME, when it ends in .scn) in the first of `dirs` that has it.
// Throws ScenarioError, naming the installed scenarios, when there is none.
std::string find_scenario(const std::string& arg, const std::vector<std::string>& dirs);

// Defaults, then the file `arg` stands for, looked up beside the running program.
Scenario load_scenario(const std::string& arg);

}  // namespace sim
