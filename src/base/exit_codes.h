// The exit codes of tdsview and tdssim, in one place. 0, 1 and 2 are the DOS program's own
// (success; "Graphics error"; Abort at the instrument not found) and stay written where it
// ends; the others are the host's.
#pragma once

namespace base {

constexpr int kExitScriptRanOut = 3;   // a headless key script ran out while the viewer waited
constexpr int kExitReadFailed = 4;     // a read of a headless logging run failed its checks
constexpr int kExitUsage = 64;         // a bad option or key token
constexpr int kExitUnwritten = 73;     // a file the run was asked to write was not written

}  // namespace base
