// Saving files: directories made with their parents, sets of files that appear whole and
// together or not at all, on full and read-only file systems (small tmpfs mounts, skipped
// where mounting is not allowed) and on paths that cannot be directories.
#include <gtest/gtest.h>
#include <sys/mount.h>   // MS_RDONLY
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/record_files.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"
#include "support/small_tmpfs.h"

namespace {

using host::make_directories;
using host::StagedFiles;
using testing_pc::ScratchDir;
using testing_pc::SmallTmpfs;
using testing_records::read_text_file;
using testing_records::sorted_names;

bool is_directory(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

void write_plain_file(const std::string& p, const std::string& text) {
  FILE* f = std::fopen(p.c_str(), "w");
  ASSERT_TRUE(f) << p;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

TEST(ExportRecordFiles, DirectoriesAreMadeWithTheirParents) {
  ScratchDir scratch;
  std::string why;
  for (const std::string& dir :
       {scratch.file("a/b/c"), scratch.file("a/b/c/"), scratch.file("a//d"), scratch.path()}) {
    EXPECT_TRUE(make_directories(dir, &why)) << dir << ": " << why;
    EXPECT_TRUE(is_directory(dir)) << dir;
  }
  // Relative paths too.
  const std::string cwd = scratch.file("cwd");
  ASSERT_TRUE(make_directories(cwd, &why));
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  const bool made = make_directories("x/y", &why);
  ASSERT_EQ(chdir(old), 0);
  EXPECT_TRUE(made) << why;
  EXPECT_TRUE(is_directory(cwd + "/x/y"));
  rmdir((cwd + "/x/y").c_str());
  rmdir((cwd + "/x").c_str());
  rmdir(scratch.file("a/b/c").c_str());
  rmdir(scratch.file("a/b").c_str());
  rmdir(scratch.file("a/d").c_str());
}

TEST(ExportRecordFiles, APathThroughAFileIsNoDirectory) {
  ScratchDir scratch;
  const std::string file = scratch.file("plain");
  write_plain_file(file, "x");
  std::string why;
  EXPECT_FALSE(make_directories(file, &why));
  EXPECT_EQ(why, file + ": Not a directory");
  EXPECT_FALSE(make_directories(file + "/sub/deeper", &why));
  EXPECT_EQ(why, file + ": Not a directory");
  EXPECT_FALSE(make_directories("", &why));

  StagedFiles files;
  EXPECT_FALSE(files.add(file + "/x.csv", "1,2\n", &why));
  EXPECT_EQ(why, file + "/x.csv: Not a directory");
  EXPECT_EQ(read_text_file(file), "x");
}

TEST(ExportRecordFiles, StagedFilesAppearOnlyWhenCommitted) {
  ScratchDir scratch;
  const std::string a = scratch.file("a.csv"), b = scratch.file("b.png");
  std::string why;
  {
    StagedFiles files;
    ASSERT_TRUE(files.add(a, "first\n", &why)) << why;
    ASSERT_TRUE(files.add_written(
        b, [](const std::string& temp, std::string*) {
          write_plain_file(temp, "picture");
          return true;
        },
        &why))
        << why;
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
    ASSERT_TRUE(files.commit(&why)) << why;
  }
  EXPECT_EQ(sorted_names(scratch.path()), (std::vector<std::string>{"a.csv", "b.png"}));
  EXPECT_EQ(read_text_file(a), "first\n");
  EXPECT_EQ(read_text_file(b), "picture");
  struct stat st {};
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A set that is not committed leaves nothing behind, and neither does a failed writer,
  // whose reason names the target rather than the temporary file.
  {
    StagedFiles files;
    ASSERT_TRUE(files.add(scratch.file("c.csv"), "never\n", &why));
    EXPECT_FALSE(files.add_written(
        scratch.file("d.png"),
        [](const std::string& temp, std::string* reason) {
          *reason = temp + ": Write Error";
          return false;
        },
        &why));
    EXPECT_EQ(why, scratch.file("d.png") + ": Write Error");
  }
  EXPECT_EQ(sorted_names(scratch.path()), (std::vector<std::string>{"a.csv", "b.png"}));
}

TEST(ExportRecordFiles, AFailedRenameTakesBackTheWholeSet) {
  ScratchDir scratch;
  const std::string blocked = scratch.file("b.csv");
  std::string why;
  {
    StagedFiles files;
    ASSERT_TRUE(files.add(scratch.file("a.csv"), "a\n", &why));
    ASSERT_TRUE(files.add(blocked, "b\n", &why));
    ASSERT_TRUE(files.add(scratch.file("c.csv"), "c\n", &why));
    // A directory that appears meanwhile: a non-empty one cannot be renamed over.
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    write_plain_file(blocked + "/keep", "k");
    EXPECT_FALSE(files.commit(&why));
    EXPECT_EQ(why, blocked + ": Is a directory");
  }
  EXPECT_EQ(sorted_names(scratch.path()), (std::vector<std::string>{"b.csv"}));
  std::remove((blocked + "/keep").c_str());
}

TEST(ExportRecordFiles, AFullFileSystemLeavesNoFileAndSaysSo) {
  ScratchDir scratch;
  SmallTmpfs fs(scratch.file("full"), "size=64k");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << fs.why();
  const std::string small = fs.path() + "/small.csv", big = fs.path() + "/big.csv";
  std::string why;
  {
    StagedFiles files;
    ASSERT_TRUE(files.add(small, std::string(1000, 's'), &why)) << why;
    EXPECT_FALSE(files.add(big, std::string(200000, 'b'), &why));
    EXPECT_EQ(why, big + ": No space left on device");
  }
  EXPECT_EQ(sorted_names(fs.path()), std::vector<std::string>{});
  // The room is all there again: nothing was left taking it.
  StagedFiles again;
  ASSERT_TRUE(again.add(small, std::string(40000, 's'), &why)) << why;
  ASSERT_TRUE(again.commit(&why)) << why;
  EXPECT_EQ(read_text_file(small).size(), 40000u);
  std::remove(small.c_str());
}

TEST(ExportRecordFiles, AReadOnlyFileSystemLeavesNoFileAndSaysSo) {
  ScratchDir scratch;
  SmallTmpfs fs(scratch.file("ro"), "size=64k", MS_RDONLY);
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << fs.why();
  std::string why;
  EXPECT_TRUE(make_directories(fs.path(), &why)) << why;   // it is there already
  EXPECT_FALSE(make_directories(fs.path() + "/new", &why));
  EXPECT_EQ(why, fs.path() + "/new: Read-only file system");
  StagedFiles files;
  EXPECT_FALSE(files.add(fs.path() + "/x.csv", "x\n", &why));
  EXPECT_EQ(why, fs.path() + "/x.csv: Read-only file system");
  EXPECT_EQ(sorted_names(fs.path()), std::vector<std::string>{});
}

TEST(ExportRecordFiles, LocalTimeIsNowToTheMillisecond) {
  std::tm t{};
  int ms = -1;
  const time_t before = time(nullptr);
  host::local_time_now(&t, &ms);
  const time_t after = time(nullptr);
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 1000);
  std::tm copy = t;
  const time_t back = mktime(&copy);
  EXPECT_GE(back, before);
  EXPECT_LE(back, after);
}

}  // namespace
