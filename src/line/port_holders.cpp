// The exclusive-use flag of a tty (TIOCGEXCL) and the processes in /proc that have the same
// device open.
#include "line/port_holders.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace serial {
namespace {

bool all_digits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Whether process `pid` has the character device `rdev` open.
bool holds(const std::string& pid, dev_t rdev) {
  const std::string dir = "/proc/" + pid + "/fd";
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (!all_digits(e->d_name)) continue;
    struct stat st {};
    if (stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
        st.st_rdev == rdev) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string name_of(const std::string& pid) {
  char name[64] = "";
  if (FILE* f = std::fopen(("/proc/" + pid + "/comm").c_str(), "r")) {
    if (!std::fgets(name, sizeof name, f)) name[0] = '\0';
    std::fclose(f);
  }
  name[strcspn(name, "\n")] = '\0';
  return std::string(name[0] ? name : "a program") + " (pid " + pid + ")";
}

}  // namespace

std::string exclusive_holder(int fd) {
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) != 0 || !exclusive) return "";
  struct stat own {};
  if (fstat(fd, &own) != 0) return "another program";
  DIR* d = opendir("/proc");
  if (!d) return "another program";
  const std::string self = std::to_string(getpid());
  std::string holder;
  while (dirent* e = readdir(d)) {
    if (!all_digits(e->d_name) || e->d_name == self) continue;
    if (holds(e->d_name, own.st_rdev)) {
      holder = name_of(e->d_name);
      break;
    }
  }
  closedir(d);
  return holder;   // nobody: the flag outlived its holder
}

}  // namespace serial
