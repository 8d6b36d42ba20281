// A read's files under signals, in a child process of the test: SIGTERM while the set is
// staged or between its renames waits until the whole set is in place, then ends the
// program; SIGKILL between the renames leaves the set's marker, so that opening it says it
// was cut, and the temporaries it left are removed by the next save into that folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/csv_text.h"
#include "formats/file_names.h"
#include "host/record_files.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"
#include "support/process.h"
#include "support/record_csv.h"
#include "support/scratch_dir.h"

namespace {

using testing_records::sorted_names;

const char kStamp[] = "20260101-000000-000";

// Stages CH1 to CH3 and a picture under kStamp in `dir`, and commits with the set's
// marker; `cut(i)` runs after the i-th rename.
void save_set(const std::string& dir, const std::function<void(size_t)>& cut) {
  records::ChannelRecord r;
  r.levels.assign(records::kRecordLength, 7);
  host::StagedFiles files;
  std::string why;
  const std::string prefix = dir + "/" + kStamp;
  for (int ch = 1; ch <= 3; ++ch)
    if (!files.add(prefix + "-CH" + std::to_string(ch) + ".csv", formats::csv_text(r), &why)) _exit(90);
  if (!files.add(prefix + ".png", "png", &why)) _exit(91);
  files.on_renamed(cut);
  if (!files.commit(&why, formats::incomplete_marker(prefix))) _exit(92);
  _exit(0);
}

// Runs save_set in a child; its wait status.
int in_child(const std::string& dir, const std::function<void(size_t)>& cut) {
  return testing_proc::Child([&] { save_set(dir, cut); }).wait().value_or(-1);
}

TEST(SaveSignals, ASignalDuringASaveTakesEffectOnceTheWholeSetIsInPlace) {
  for (int sig : {SIGTERM, SIGINT}) {
    for (size_t at : {size_t(0), size_t(2)}) {
      SCOPED_TRACE(std::to_string(sig) + " after rename " + std::to_string(at));
      testing_pc::ScratchDir dir;
      const int status = in_child(dir.path(), [sig, at](size_t i) {
        if (i == at) kill(getpid(), sig);
      });
      ASSERT_TRUE(WIFSIGNALED(status)) << status;   // it still ends by the signal
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(sorted_names(dir.path()),
                (std::vector<std::string>{std::string(kStamp) + "-CH1.csv", std::string(kStamp) + "-CH2.csv",
                                          std::string(kStamp) + "-CH3.csv", std::string(kStamp) + ".png"}));
    }
  }
}

TEST(SaveSignals, ASetCutBySigkillIsToldAsCutAndItsTemporariesGoWithTheNextSave) {
  testing_pc::ScratchDir dir;
  const int status = in_child(dir.path(), [](size_t i) {
    if (i == 1) kill(getpid(), SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = sorted_names(dir.path());
  ASSERT_EQ(left.size(), 5u);   // two temporaries, CH1, CH2, the marker
  EXPECT_EQ(left[4], std::string(kStamp) + ".incomplete");
  sim::Scenario s;
  try {
    sim::apply_saved_read(s, dir.path());
    ADD_FAILURE() << "a cut set opened as a read";
  } catch (const formats::SavedReadError& e) {
    EXPECT_NE(std::string(e.what()).find("was cut"), std::string::npos) << e.what();
  }
  // The next save into the folder: the dead run's temporaries go, its files and marker stay.
  host::StagedFiles next;
  std::string why;
  ASSERT_TRUE(next.add(dir.file("other.txt"), "x", &why)) << why;
  ASSERT_TRUE(next.commit(&why)) << why;
  EXPECT_EQ(sorted_names(dir.path()),
            (std::vector<std::string>{std::string(kStamp) + "-CH1.csv", std::string(kStamp) + "-CH2.csv",
                                      std::string(kStamp) + ".incomplete", "other.txt"}));
}

// A temporary of a save still under way (this process) is left alone.
TEST(SaveSignals, ATemporaryOfALiveSaveIsNotRemoved) {
  testing_pc::ScratchDir dir;
  host::StagedFiles a;
  std::string why;
  ASSERT_TRUE(a.add(dir.file("a.txt"), "a", &why));
  host::remove_stale_temporaries(dir.path());
  ASSERT_EQ(sorted_names(dir.path()).size(), 1u);
  ASSERT_TRUE(a.commit(&why));
  EXPECT_EQ(sorted_names(dir.path()), std::vector<std::string>{"a.txt"});
}

}  // namespace
