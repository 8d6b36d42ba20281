// Reading a small text file that a person wrote (a scenario, the settings) without trusting
// what the path names: opened without blocking, so that a FIFO is refused instead of
// waited on; only a regular file of at most `max_bytes` is read, whole.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// False with the reason ("No such file or directory", "not a regular file", "larger than
// 1 MiB") in *why; `errno_out`, when given, holds the errno of a failed open (0 otherwise).
bool read_small_file(const std::string& path, size_t max_bytes, std::string* text,
                     std::string* why, int* errno_out = nullptr);

}  // namespace sim
