// libFuzzer entry of one fuzz target, chosen at build time by FUZZ_TARGET_FN.
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_targets.h"

namespace fuzzing {

void fuzz_fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FUZZ_TARGET_FN(data, size);
  return 0;
}
