// The built programs against what a careful user or a script runs into: scenario files
// that are not scenarios, files to write where something else stands, key scripts that
// run out while the program waits, failures a script must see in the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace {

using testing_proc::Options;
using testing_proc::Result;

Options quiet(double timeout_s = 60) {
  Options o;
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TDSVIEW_PORT"};
  o.timeout_s = timeout_s;
  return o;
}

Result run(std::vector<std::string> argv, double timeout_s = 60) {
  return testing_proc::run(argv, quiet(timeout_s));
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A scenario must be a regular file of at most 1 MiB with lines of sane length: anything
// else ends both programs with 64 and the reason at once, without reading it (a device
// would give bytes for ever, a FIFO would never give its end).
TEST(ScenarioFiles, WhatIsNotAScenarioEndsWith64AndTheReason) {
  testing_pc::ScratchDir dir;
  const std::string fifo = dir.file("fifo"), big = dir.file("big.scn"),
                    long_line = dir.file("long.scn"), sub = dir.file("sub");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  write_file(big, std::string((1 << 20) + 1, '#'));
  write_file(long_line, "ch1.on = on\n# " + std::string(5000, 'x') + "\n");
  struct Case {
    std::string path, reason;
  } cases[] = {
      {"/dev/zero", "/dev/zero: not a regular file"},
      {fifo, fifo + ": not a regular file"},
      {sub, sub + ": Is a directory"},
      {big, big + ": larger than 1 MiB"},
      {long_line, long_line + ": line 2 is longer than 4096 characters"},
      {dir.file("missing.scn"), dir.file("missing.scn") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{TDSVIEW_BIN, "--headless", "--keys", "ESC", "--scenario",
                                   c.path},
          {TDSSIM_BIN, "--check", "--scenario", c.path}}) {
      SCOPED_TRACE(argv[0] + " " + c.path);
      const Result r = run(argv, 20);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_code, 64) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
  }
}

}  // namespace
