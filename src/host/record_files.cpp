// File writing for saved records: mkdir of every missing part of a path, temporary files
// renamed into place, and the local clock.
#include "host/record_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <ctime>
#include <regex>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/file_names.h"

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

// A symbolic link `link` (lstat `st`) met on the way to a file the user named: followed
// when the user owns it, when its directory is one that others may not write, or when it is
// the directory owner's; refused otherwise, as someone else may have planted it there.
bool may_follow(const std::string& link, const struct stat& st, const std::string& named,
                std::string* why) {
  if (st.st_uid == geteuid()) return true;
  const std::string dir = directory_of(link);
  struct stat d {};
  if (stat(dir.c_str(), &d) != 0) return fail(why, named, errno);
  const bool shared = (d.st_mode & S_IWOTH) != 0 ||
                      ((d.st_mode & S_ISVTX) != 0 && (d.st_mode & S_IWGRP) != 0);
  if (!shared || d.st_uid == st.st_uid) return true;
  if (why)
    *why = named + ": a symbolic link of another user (uid " + std::to_string(st.st_uid) +
           ") in " + dir + ", a directory others may write; not followed";
  return false;
}

// The refusal of a name that a new file was to have.
bool taken(std::string* why, const std::string& path, bool link) {
  if (why)
    *why = path + (link ? ": a symbolic link is there; nothing written through it"
                        : ": there already; nothing replaced");
  return false;
}

// Moves the whole temporary `from` to the new name `to`, never replacing what is there
// (a file, a link: EEXIST). Where the file system has no exclusive rename, a hard link and
// the temporary's removal do the same.
int place_new(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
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

// The temporary file of a target: hidden, beside it, naming the process that writes it so
// that a later save can tell one left by a killed run.
const char kTempMark[] = ".tds";
const std::regex kTempName(R"(\..+\.tds([0-9]+)-[A-Za-z0-9]{6})");
// What earlier versions left: ".NAME.XXXXXX" of a record or a screen.
bool is_old_temp_name(const std::string& name) {
  constexpr size_t kSuffix = 7;   // ".XXXXXX"
  if (name.size() < 1 + kSuffix || name[0] != '.' || name[name.size() - kSuffix] != '.')
    return false;
  for (size_t i = name.size() - kSuffix + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  formats::ReadFileKind kind;
  return formats::ReadLayout::of_file(name.substr(1, name.size() - 1 - kSuffix), &kind) &&
         (kind == formats::ReadFileKind::kChannel || kind == formats::ReadFileKind::kScreen);
}
constexpr time_t kOldTempAge = 600;

// Makes what was written to `path` (a file or a directory) durable.
int sync_path(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t HeldSignal = 0;
int GuardDepth = 0;
struct sigaction GuardOld[3];

void hold_signal(int sig) { HeldSignal = sig; }

// The tests' pause point between two renames: with TDSVIEW_PAUSE_BETWEEN_RENAMES in the
// environment, a save says "tdsview: paused between renames" on standard output once its first
// file is in place, and waits there until a signal comes (held, or SIGKILL), so that a test
// sends it at exactly that moment. Without the variable it costs one getenv a save.
void pause_between_renames() {
  if (std::getenv("TDSVIEW_PAUSE_BETWEEN_RENAMES") == nullptr) return;
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : kHeldSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &before);
  static const char kSaid[] = "tdsview: paused between renames\n";
  if (::write(STDOUT_FILENO, kSaid, sizeof kSaid - 1) < 0) {
    // Nobody is told, so nobody will signal: go on.
  } else {
    while (HeldSignal == 0) sigsuspend(&before);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

SaveSignalGuard::SaveSignalGuard() {
  if (GuardDepth++ > 0) return;
  struct sigaction sa {};
  sa.sa_handler = hold_signal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < 3; ++i) sigaction(kHeldSignals[i], &sa, &GuardOld[i]);
}

SaveSignalGuard::~SaveSignalGuard() {
  if (--GuardDepth > 0) return;
  for (size_t i = 0; i < 3; ++i) sigaction(kHeldSignals[i], &GuardOld[i], nullptr);
  const int sig = HeldSignal;
  HeldSignal = 0;
  if (sig != 0) raise(sig);
}

void remove_stale_temporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') continue;
    const std::string name = e->d_name;
    const std::string path = dir + "/" + name;
    std::smatch m;
    if (std::regex_match(name, m, kTempName)) {
      const long pid = std::strtol(m[1].str().c_str(), nullptr, 10);
      if (pid > 0 && pid != long(getpid()) && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        unlink(path.c_str());
    } else if (is_old_temp_name(name)) {
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kOldTempAge)
        unlink(path.c_str());
    }
  }
  closedir(d);
}

bool write_target(const std::string& path, std::string* target, std::string* why,
                  bool* is_new) {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(why, path, errno);
      *target = at;   // a new file (a missing directory shows when it is created)
      if (is_new) *is_new = true;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (links >= kMaxLinks) return fail(why, path, ELOOP);
      if (!may_follow(at, st, path, why)) return false;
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
    if (is_new) *is_new = false;
    return true;
  }
}

int open_named_file(const std::string& path, std::string* why) {
  std::string target;
  bool is_new = false;
  if (!write_target(path, &target, why, &is_new)) return -1;
  // The target itself is never a link: write_target went through those allowed.
  const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                    (is_new ? O_CREAT | O_EXCL : 0);
  const int fd = ::open(target.c_str(), flags, kFileMode);
  if (fd < 0) {
    // Something put there since the look: a link is never followed, a file never taken.
    if (errno == EEXIST || errno == ELOOP) taken(why, path, errno == ELOOP);
    else fail(why, path, errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why) *why = path + ": not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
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

records::Stamp stamp_at(const timespec& at) {
  std::tm t{};
  const time_t seconds = at.tv_sec;
  localtime_r(&seconds, &t);
  return records::stamp_from_tm(t, int(at.tv_nsec / 1000000));
}

StagedFiles::~StagedFiles() { discard(); }

int StagedFiles::create_temp(const std::string& path, std::string* temp, std::string* why) {
  std::string target;
  if (names_ == Names::kNew) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
      taken(why, path, S_ISLNK(st.st_mode));
      return -1;
    }
    if (errno != ENOENT) {
      fail(why, path, errno);
      return -1;
    }
    target = path;
  } else if (!write_target(path, &target, why)) {
    return -1;
  }
  const std::string dir = directory_of(target);
  if (!guard_) guard_ = std::make_unique<SaveSignalGuard>();
  if (std::find(cleaned_.begin(), cleaned_.end(), dir) == cleaned_.end()) {
    remove_stale_temporaries(dir);
    cleaned_.push_back(dir);
  }
  std::string tmpl = dir + "/." + name_of(target) + kTempMark + std::to_string(getpid()) + "-XXXXXX";
  const int fd = mkostemp(&tmpl[0], O_CLOEXEC);   // O_EXCL: nothing there is followed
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
  if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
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
  if (const int err = sync_path(temp)) {
    drop_last();
    return fail(why, path, err);
  }
  return true;
}

bool StagedFiles::commit(std::string* why, const std::string& marker) {
  if (!marker.empty()) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                          O_NOCTTY | O_NONBLOCK, kFileMode);
    if (fd < 0 && errno == EEXIST) {
      struct stat st {};
      taken(why, marker, lstat(marker.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
      discard();
      return false;
    }
    int err = fd < 0 ? errno : write_all(fd, "this read's files were being put in place when "
                                             "the save was cut; they are not all here\n");
    if (fd >= 0 && err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (fd >= 0) ::close(fd);
    if (err == 0) err = sync_path(directory_of(marker));
    if (err != 0) {
      if (fd >= 0) unlink(marker.c_str());
      discard();
      return fail(why, marker, err);
    }
  }
  for (size_t i = 0; i < staged_.size(); ++i) {
    const int err = names_ == Names::kNew
                        ? place_new(staged_[i].temp, staged_[i].target)
                        : std::rename(staged_[i].temp.c_str(), staged_[i].target.c_str()) == 0
                            ? 0
                            : errno;
    if (err != 0) {
      for (size_t k = 0; k < i; ++k) unlink(staged_[k].target.c_str());
      const std::string named = staged_[i].named;
      staged_.erase(staged_.begin(), staged_.begin() + long(i));
      if (!marker.empty()) unlink(marker.c_str());
      discard();
      if (err == EEXIST && names_ == Names::kNew) {
        struct stat st {};
        return taken(why, named, lstat(named.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
      }
      return fail(why, named, err);
    }
    if (on_renamed_) on_renamed_(i);
    if (i == 0 && staged_.size() > 1) pause_between_renames();
  }
  // The renames on the disk before the marker goes.
  std::vector<std::string> dirs;
  for (const Staged& s : staged_)
    if (std::find(dirs.begin(), dirs.end(), directory_of(s.target)) == dirs.end())
      dirs.push_back(directory_of(s.target));
  for (const std::string& d : dirs) sync_path(d);
  if (!marker.empty()) {
    unlink(marker.c_str());
    sync_path(directory_of(marker));
  }
  staged_.clear();
  guard_.reset();   // a signal that came meanwhile takes effect now
  return true;
}

void StagedFiles::drop_last() {
  unlink(staged_.back().temp.c_str());
  staged_.pop_back();
}

void StagedFiles::discard() {
  for (const Staged& s : staged_) unlink(s.temp.c_str());
  staged_.clear();
  guard_.reset();
}

}  // namespace host
