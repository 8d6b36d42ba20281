// File writing for saved records: mkdir of every missing part of a path, temporary files
// renamed into place, and the local clock.
#include "host/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr mode_t kDirMode = 0755;
constexpr mode_t kFileMode = 0644;   // an ordinary data file, not mkstemp's private mode
constexpr int kMaxLinks = 40;        // links followed before giving up, as the kernel does

bool fail(std::string* why, const std::string& path, int err) {
  if (why) *why = path + ": " + std::strerror(err);
  return false;
}

bool make_one_directory(const std::string& path, std::string* why) {
  if (mkdir(path.c_str(), kDirMode) == 0) return true;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST) {
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    return fail(why, path, ENOTDIR);
  }
  return fail(why, path, err);
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of `data`, through interruptions and partial writes; a write that takes
// nothing means the device is full.
int write_all(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    p += n;
    left -= size_t(n);
  }
  return 0;
}

}  // namespace

bool write_target(const std::string& path, std::string* target, std::string* why) {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(why, path, errno);
      *target = at;   // a new file (a missing directory shows when it is created)
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (links >= kMaxLinks) return fail(why, path, ELOOP);
      std::vector<char> buf(PATH_MAX);
      const ssize_t n = readlink(at.c_str(), buf.data(), buf.size());
      if (n < 0) return fail(why, path, errno);
      if (size_t(n) >= buf.size()) return fail(why, path, ENAMETOOLONG);
      const std::string to(buf.data(), size_t(n));
      at = to[0] == '/' ? to : directory_of(at) + "/" + to;
      continue;
    }
    if (S_ISDIR(st.st_mode)) return fail(why, path, EISDIR);
    if (!S_ISREG(st.st_mode)) {
      if (why) *why = path + ": not a regular file";
      return false;
    }
    // Replacing the file needs only the directory's permission; the file's own says
    // whether it may be written over.
    if (access(at.c_str(), W_OK) != 0) return fail(why, path, errno);
    *target = at;
    return true;
  }
}

bool make_directories(const std::string& dir, std::string* why) {
  if (dir.empty()) return fail(why, dir, ENOENT);
  // Every prefix that ends just before a "/", then the whole path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (dir[i - 1] == '/') continue;   // "//" or a trailing "/"
    if (!make_one_directory(dir.substr(0, i), why)) return false;
  }
  return true;
}

void local_time_now(std::tm* t, int* millisecond) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, t);
  *millisecond = int(now.tv_nsec / 1000000);
}

StagedFiles::~StagedFiles() { discard(); }

int StagedFiles::create_temp(const std::string& path, std::string* temp, std::string* why) {
  std::string target;
  if (!write_target(path, &target, why)) return -1;
  std::string tmpl = directory_of(target) + "/." + name_of(target) + ".XXXXXX";
  const int fd = mkstemp(&tmpl[0]);
  if (fd < 0) {
    fail(why, path, errno);
    return -1;
  }
  fchmod(fd, kFileMode);
  *temp = tmpl;
  staged_.push_back({tmpl, target, path});
  return fd;
}

bool StagedFiles::add(const std::string& path, const std::string& content, std::string* why) {
  std::string temp;
  const int fd = create_temp(path, &temp, why);
  if (fd < 0) return false;
  int err = write_all(fd, content);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    drop_last();
    return fail(why, path, err);
  }
  return true;
}

bool StagedFiles::add_written(const std::string& path, const Writer& write, std::string* why) {
  std::string temp;
  const int fd = create_temp(path, &temp, why);
  if (fd < 0) return false;
  ::close(fd);
  std::string reason;
  if (!write(temp, &reason)) {
    drop_last();
    // The writer names the file it was given; the user knows only the target.
    if (reason.compare(0, temp.size(), temp) == 0) reason.replace(0, temp.size(), path);
    if (why) *why = reason.empty() ? path + ": write failed" : reason;
    return false;
  }
  return true;
}

bool StagedFiles::commit(std::string* why) {
  for (size_t i = 0; i < staged_.size(); ++i) {
    if (std::rename(staged_[i].temp.c_str(), staged_[i].target.c_str()) != 0) {
      const int err = errno;
      for (size_t k = 0; k < i; ++k) unlink(staged_[k].target.c_str());
      const std::string named = staged_[i].named;
      staged_.erase(staged_.begin(), staged_.begin() + long(i));
      discard();
      return fail(why, named, err);
    }
  }
  staged_.clear();
  return true;
}

void StagedFiles::drop_last() {
  unlink(staged_.back().temp.c_str());
  staged_.pop_back();
}

void StagedFiles::discard() {
  for (const Staged& s : staged_) unlink(s.temp.c_str());
  staged_.clear();
}

}  // namespace host
