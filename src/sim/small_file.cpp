// Bounded reads of small files.
#include "sim/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sim {
namespace {

std::string size_text(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool read_small_file(const std::string& path, size_t max_bytes, std::string* text,
                     std::string* why, int* errno_out) {
  if (errno_out) *errno_out = 0;
  auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno_out) *errno_out = errno;
    return refuse(std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refuse(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  const std::string too_large = "larger than " + size_text(max_bytes);
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return refuse(too_large);
  // Read at most one byte more than is allowed: the file may have grown since fstat.
  std::string got(max_bytes + 1, '\0');
  size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = ::read(fd, &got[have], got.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::strerror(errno));
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > max_bytes) return refuse(too_large);
  got.resize(have);
  *text = std::move(got);
  return true;
}

}  // namespace sim
