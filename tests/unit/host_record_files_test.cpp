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

// A save's new files against links planted under their names: one there before the save
// refuses it; one planted between the staging and the renames (the name was free when
// looked at) is never renamed over; one under the marker's name is not written through.
// Each time the file a link points to keeps its content and no file of the set is left.
TEST(ExportRecordFiles, NewFilesNeverGoThroughOrOverAPlantedLink) {
  ScratchDir scratch;
  const std::string victim = scratch.file("victim");
  const std::string a = scratch.file("a.csv"), b = scratch.file("b.csv"),
                    marker = scratch.file("m.incomplete");
  const auto plant = [&victim](const std::string& at) {
    ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0) << at;
  };
  const std::string kLink = ": a symbolic link is there; nothing written through it";
  const auto left = [&scratch, &victim](const std::string& link) {
    EXPECT_EQ(read_text_file(victim), "mine\n");
    std::vector<std::string> expected = {"victim", link.substr(scratch.path().size() + 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_names(scratch.path()), expected);
    std::remove(link.c_str());
  };
  write_plain_file(victim, "mine\n");
  std::string why;
  {
    SCOPED_TRACE("there before");
    plant(b);
    StagedFiles files(StagedFiles::Names::kNew);
    ASSERT_TRUE(files.add(a, "a\n", &why)) << why;
    EXPECT_FALSE(files.add(b, "b\n", &why));
    EXPECT_EQ(why, b + kLink);
  }
  left(b);
  {
    SCOPED_TRACE("planted meanwhile");
    StagedFiles files(StagedFiles::Names::kNew);
    ASSERT_TRUE(files.add(a, "a\n", &why)) << why;
    ASSERT_TRUE(files.add(b, "b\n", &why)) << why;
    plant(b);
    EXPECT_FALSE(files.commit(&why));
    EXPECT_EQ(why, b + kLink);
  }
  left(b);
  {
    SCOPED_TRACE("under the marker");
    StagedFiles files(StagedFiles::Names::kNew);
    ASSERT_TRUE(files.add(a, "a\n", &why)) << why;
    plant(marker);
    EXPECT_FALSE(files.commit(&why, marker));
    EXPECT_EQ(why, marker + kLink);
  }
  left(marker);
  // A plain file that appeared meanwhile is not replaced either.
  {
    StagedFiles files(StagedFiles::Names::kNew);
    ASSERT_TRUE(files.add(a, "a\n", &why)) << why;
    write_plain_file(a, "theirs");
    EXPECT_FALSE(files.commit(&why));
    EXPECT_EQ(why, a + ": there already; nothing replaced");
  }
  EXPECT_EQ(read_text_file(a), "theirs");
}

// Links on the way to a path the user named (shot:, view:, --record): the user's own are
// followed; another user's is refused in a directory others may write (world-writable, or
// sticky and group-writable), unless it is the directory owner's, and followed elsewhere,
// as the kernel's rule for protected links has it. Changing a link's owner needs root.
TEST(ExportRecordFiles, ALinkOfAnotherUserInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  constexpr uid_t kOther = 54321;
  const struct {
    const char* name;
    mode_t dir_mode;
    uid_t dir_owner, link_owner;
    bool followed;
  } cases[] = {
      {"own link, sticky world-writable", 01777, 0, 0, true},
      {"other's link, sticky world-writable", 01777, 0, kOther, false},
      {"other's link, world-writable", 0777, 0, kOther, false},
      {"other's link, sticky group-writable", 01770, 0, kOther, false},
      {"other's link, the directory's owner", 01777, kOther, kOther, true},
      {"other's link, a private directory", 0755, 0, kOther, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const std::string dir = scratch.file("shared"), victim = scratch.file("victim");
    const std::string link = dir + "/s.png";
    write_plain_file(victim, "mine\n");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(chown(dir.c_str(), c.dir_owner, c.dir_owner), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
    std::string target, why;
    const bool ok = host::write_target(link, &target, &why);
    EXPECT_EQ(ok, c.followed) << why;
    if (c.followed) {
      EXPECT_EQ(target, victim);
    } else {
      EXPECT_EQ(why, link + ": a symbolic link of another user (uid 54321) in " + dir +
                         ", a directory others may write; not followed");
      std::string opened_why;
      EXPECT_EQ(host::open_named_file(link, &opened_why), -1);
      EXPECT_EQ(opened_why, why);
    }
    // A link of the user's that leads to such a link is refused there too.
    const std::string own = scratch.file("own.png");
    ASSERT_EQ(symlink(link.c_str(), own.c_str()), 0);
    EXPECT_EQ(host::write_target(own, &target, &why), c.followed);
    EXPECT_EQ(read_text_file(victim), "mine\n");
    std::remove(own.c_str());
    std::remove(link.c_str());
    rmdir(dir.c_str());
  }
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
