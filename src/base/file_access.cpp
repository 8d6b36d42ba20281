// Non-blocking opens checked with fstat, and bounded reads.
#include "base/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/text.h"

namespace base {

bool is_directory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool present(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

InputFile::InputFile(const std::string& path) : name_(echo_text(path)) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why_ = name_ + ": " + std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why_ = name_ + ": " + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why_ = name_ + ": " + std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    why_ = name_ + ": not a regular file";
  } else {
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return;
  }
  ::close(fd);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

long InputFile::read(char* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    why_ = name_ + ": " + std::strerror(errno);
    return -1;
  }
}

bool read_small_file(const std::string& path, size_t max_bytes, const std::string& what,
                     std::string* text, std::string* why) {
  InputFile f(path);
  if (!f.ok()) {
    *why = f.why();
    return false;
  }
  const std::string name = echo_text(path);
  if (f.size() > max_bytes) {
    *why = name + ": " + what;
    return false;
  }
  // One byte more than is allowed, so that a file that grew since it was opened shows.
  const size_t limit = max_bytes + 1;
  size_t have = 0;
  try {
    text->assign(std::min<uint64_t>(f.size(), max_bytes) + 1, '\0');
    while (have < limit) {
      if (have == text->size()) text->resize(std::min(limit, text->size() * 2));
      const long n = f.read(&(*text)[have], text->size() - have);
      if (n < 0) {
        *why = f.why();
        return false;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    *why = name + ": out of memory";
    return false;
  }
  if (have > max_bytes) {
    *why = name + ": " + what;
    return false;
  }
  text->resize(have);
  return true;
}

}  // namespace base
