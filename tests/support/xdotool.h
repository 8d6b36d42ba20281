// xdotool for tests of the real window: runs it with the given arguments against the
// current DISPLAY and gives its output.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace testing_proc {

inline Result xdotool(const std::vector<std::string>& args, double timeout_s = 20) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  Options o;
  o.timeout_s = timeout_s;
  return run(argv, o);
}

}  // namespace testing_proc
