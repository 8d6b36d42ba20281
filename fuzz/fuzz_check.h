// How the fuzz targets report a fault that no sanitizer sees (a wait that never ends, a
// text left without its zero byte, state changed by a reply that could not be read). The
// libFuzzer entry aborts so that the input is kept; the unit test that replays the kept
// inputs turns it into a test failure.
#pragma once

namespace fuzzing {

// Does not return.
[[noreturn]] void fuzz_fail(const char* what);

inline void fuzz_expect(bool ok, const char* what) {
  if (!ok) fuzz_fail(what);
}

}  // namespace fuzzing
