// Replays the fuzz targets' kept inputs (fuzz/corpus/<target>/ and fuzz/regressions/<target>/,
// the latter every input that once found a fault) in the ordinary build, so that a fault
// that came back shows without running the fuzzer. Under the sanitizer build the sanitizers
// watch these runs as they watch the fuzzer's.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_targets.h"

namespace fuzzing {

struct FuzzCheckFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void fuzz_fail(const char* what) { throw FuzzCheckFailed(what); }

}  // namespace fuzzing

namespace {

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> paths;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') paths.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class KeptFuzzInputs : public ::testing::TestWithParam<fuzzing::FuzzTarget> {};

TEST_P(KeptFuzzInputs, RunWithoutFault) {
  const fuzzing::FuzzTarget& target = GetParam();
  const std::string base = TDS_FUZZ_DIR;
  std::vector<std::string> inputs = files_in(base + "/corpus/" + target.name);
  const std::vector<std::string> regressions = files_in(base + "/regressions/" + target.name);
  inputs.insert(inputs.end(), regressions.begin(), regressions.end());
  ASSERT_FALSE(inputs.empty()) << "no seed inputs for " << target.name;
  for (const std::string& path : inputs) {
    const std::string bytes = read_all(path);
    try {
      target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const fuzzing::FuzzCheckFailed& e) {
      ADD_FAILURE() << path << ": " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptFuzzInputs, ::testing::ValuesIn(fuzzing::kFuzzTargets),
                         [](const ::testing::TestParamInfo<fuzzing::FuzzTarget>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
