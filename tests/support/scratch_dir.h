// A temporary directory for a test's files, removed with what is in it when the test ends.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_pc {

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = testing::TempDir() + "tdsview_XXXXXX";
    if (mkdtemp(&tmpl[0])) path_ = tmpl;
    EXPECT_FALSE(path_.empty()) << "cannot make a directory under " << testing::TempDir();
  }
  ~ScratchDir() {
    for (const std::string& f : files()) {
      const std::string p = path_ + "/" + f;
      if (std::remove(p.c_str()) != 0) rmdir(p.c_str());
    }
    rmdir(path_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory (not recursive), in no particular order.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

 private:
  std::string path_;
};

}  // namespace testing_pc
