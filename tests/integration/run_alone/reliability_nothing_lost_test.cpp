// Nothing lost: four-channel reads one after the other against tdssim on a pty while every
// core of the machine is kept busy by other processes, and every record the viewer saved
// (--save) is the block tdssim sent (--log), bit for bit. 10 reads; TDS_LONG=1 makes it 200
// (about 22 minutes: a block takes 1.3 s at 19200 baud). Built as a program of its own that
// ctest runs alone, so that the load neither upsets the timing of other tests nor meets theirs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../reliability_viewer.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/record_csv.h"
#include "support/sent_blocks.h"

namespace {

// One busy loop per core, each ending by itself after `limit_s` at the latest, all ended
// when this goes out of scope.
class BusyCores {
 public:
  explicit BusyCores(unsigned limit_s) {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < (n > 0 ? n : 1); ++i) {
      testing_proc::Child spinner([&] {
        alarm(limit_s);
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      });
      if (spinner.pid() > 0) spinners_.push_back(std::move(spinner));
    }
  }
  size_t count() const { return spinners_.size(); }

 private:
  std::vector<testing_proc::Child> spinners_;
};

TEST(NothingLost, EveryRecordArrivesBitForBitWithEveryCoreBusy) {
  const char* long_run = std::getenv("TDS_LONG");
  const int reads = long_run != nullptr && std::strcmp(long_run, "1") == 0 ? 200 : 10;
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("sent.log"), saved = dir.file("saved"), rec = dir.file("line.rec");

  reliability::SimOnPty sim({"--log", log});
  ASSERT_FALSE(sim.port().empty());
  std::string keys = "wait:2000";   // the first read once the load is on
  for (int i = 0; i < reads; ++i) keys += " 0 idle";
  keys += " ESC";

  const double limit_s = reads * 12.0 + 60;
  reliability::Result r;
  {
    testing_proc::ViewerRun how;
    how.timeout_s = limit_s;
    how.err_file = dir.file("err");
    const auto viewer = testing_proc::start_viewer(
        {"--port", sim.port(), "--save", saved, "--record", rec, "--keys", keys}, how);
    // The load comes once the viewer has found the instrument (its own set-up of the
    // instrument follows the detection on the line), before its first read: a pty carries
    // no break, so a detection that misses tdssim's one wake-up answer, as it can when the
    // viewer loses the processor while it sets the port up, cannot be tried again here.
    ASSERT_TRUE(reliability::eventually(
        [&] { return testing_records::read_text_file(rec).find(" tx HEAD ON") != std::string::npos; },
        60, 0.02))
        << testing_records::read_text_file(rec);
    BusyCores busy(static_cast<unsigned>(limit_s) + 30);
    ASSERT_GT(busy.count(), 0u);
    r = viewer->wait(limit_s);
  }
  ASSERT_FALSE(r.timed_out) << "the reads did not end in " << limit_s << " s";
  ASSERT_EQ(r.exit_code, 0) << testing_records::read_text_file(dir.file("err"));

  const std::vector<testing_records::SentBlock> sent = testing_records::read_sent_log(log);
  ASSERT_EQ(sent.size(), static_cast<size_t>(4 * reads));
  const int wrong_records = testing_records::records_differing(saved, sent);
  EXPECT_EQ(wrong_records, 0) << "of " << sent.size() << " records";
  std::printf("%d reads, %zu records compared, %d differ\n", reads, sent.size(), wrong_records);
}

}  // namespace
