// Saving files of records and screens: directories created with their parents, files that
// appear whole or not at all, and the local time for their names.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/stamp.h"

namespace host {

// Creates `dir` and any missing parents. False, with "path: reason" in *why, when a part of
// the path cannot be made or is not a directory.
bool make_directories(const std::string& dir, std::string* why);

// Where a file written to `path`, a path the user named, goes: `path` itself, or, when that
// is a symbolic link, the file it points to (through further links), so that the link stays
// a link. False, with "path: reason", when it is something other than a regular file (a
// directory, a device, a FIFO) or a file that may not be written: such a target is refused
// and left as it is. A link of another user in a directory that others may write (a
// world-writable one, or a sticky one that its group may write) is refused too, unless it
// is the directory owner's: anyone could have planted it there (the kernel's rule for
// protected symbolic links). *is_new, when given, tells a target that does not exist yet.
bool write_target(const std::string& path, std::string* target, std::string* why,
                  bool* is_new = nullptr);

// Opens `path`, a path the user named, for writing as write_target has it (a link followed
// only where that allows, nothing but a regular file), without blocking and without
// truncating: the descriptor, or -1 with "path: reason". A new file is created exclusively,
// so that a link planted after the look is never followed.
int open_named_file(const std::string& path, std::string* why);

// The local time now, to the millisecond.
void local_time_now(std::tm* t, int* millisecond);
// The local time of `at` (a CLOCK_REALTIME reading) as a read's stamp.
records::Stamp stamp_at(const timespec& at);

// SIGINT, SIGTERM and SIGHUP held while an instance lives, so that a save in progress is
// finished (or rolled back) before the signal takes effect: each is then raised again, to
// whatever handler was there before (the default ends the program, the data logger's sets
// its flag). Instances may nest; the outermost one holds.
class SaveSignalGuard {
 public:
  SaveSignalGuard();
  ~SaveSignalGuard();
  SaveSignalGuard(const SaveSignalGuard&) = delete;
  SaveSignalGuard& operator=(const SaveSignalGuard&) = delete;
};

// Removes from `dir` the temporary files that a save killed part way left behind (its
// process gone), and those of earlier versions older than ten minutes; never a file whose
// saving process still runs.
void remove_stale_temporaries(const std::string& dir);

// A set of files that appear together or not at all. Each file is written whole into a
// temporary file beside its target (a hidden name in the same directory, created
// exclusively); commit renames them into place. Whatever has not been committed when the
// set is destroyed is removed, so a failure at any step leaves the directory as it was.
// Reasons read "target: reason". Signals wait while a set is staged (SaveSignalGuard);
// temporaries that a killed save left in a directory are removed when the next set is
// staged there.
class StagedFiles {
 public:
  enum class Names {
    // Paths the user named: the target is the file a symbolic link points to, replaced
    // (see write_target).
    kNamed,
    // A save's own names (by the time): new files only. A name already taken, by anything
    // (a symbolic link too, whoever planted it), is refused, and the rename into place never
    // replaces what appeared there meanwhile.
    kNew,
  };
  explicit StagedFiles(Names names = Names::kNamed) : names_(names) {}
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Writes `content` for `path`. A short write is a failure (no room left: ENOSPC).
  bool add(const std::string& path, const std::string& content, std::string* why);
  // For a file another writer produces: `write` is given the temporary path to fill and
  // must leave there a whole file or report failure.
  using Writer = std::function<bool(const std::string& temp_path, std::string* why)>;
  bool add_written(const std::string& path, const Writer& write, std::string* why);
  // Renames every staged file into place, each synced to the disk first; on a failure the
  // files already renamed are removed again. With a `marker` (created as a new file, as
  // kNew's are), that file stands beside them while they are renamed and is removed once
  // all are in place, so that a set cut by SIGKILL or a power loss between the renames can
  // be told from a whole one.
  bool commit(std::string* why, const std::string& marker = std::string());
  // Told after each file is renamed into place (where a test cuts a save).
  void on_renamed(std::function<void(size_t)> f) { on_renamed_ = std::move(f); }

 private:
  struct Staged {
    std::string temp;
    std::string target;   // where it goes
    std::string named;    // the path it was given as, for messages
  };
  // Creates the temporary file for `path`; -1 with the reason on failure.
  int create_temp(const std::string& path, std::string* temp, std::string* why);
  void drop_last();
  void discard();
  Names names_;
  std::vector<Staged> staged_;
  std::vector<std::string> cleaned_;          // directories already rid of stale temporaries
  std::unique_ptr<SaveSignalGuard> guard_;    // while anything is staged
  std::function<void(size_t)> on_renamed_;
};

}  // namespace host
