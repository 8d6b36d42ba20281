// A small tmpfs mounted on a fresh directory for a test's lifetime: a file system that fills
// up, or one that is read-only, whatever the test's user may do. Mounting needs the right to
// (root in the test machines); a test skips when mounted() is false.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testing_pc {

class SmallTmpfs {
 public:
  // `options` as mount -o takes them ("size=64k"); `flags` such as MS_RDONLY.
  SmallTmpfs(const std::string& at, const char* options, unsigned long flags = 0) : path_(at) {
    mkdir(at.c_str(), 0755);
    if (mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    rmdir(path_.c_str());
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testing_pc
