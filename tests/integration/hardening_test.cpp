// The built programs against what a careful user or a script runs into: scenario files
// that are not scenarios, files to write where something else stands, key scripts that
// run out while the program waits, failures a script must see in the exit code.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/programs.h"
#include "support/scratch_dir.h"

namespace {

using testing_proc::Options;
using testing_proc::Result;

using testing_proc::run_viewer;
using testing_proc::run_virtual;

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A scenario must be a regular file of at most 1 MiB with lines of sane length: anything
// else ends both programs with 64 and the reason at once, without reading it (a device
// would give bytes for ever, a FIFO would never give its end).
TEST(ScenarioFiles, WhatIsNotAScenarioEndsWith64AndTheReason) {
  testing_pc::ScratchDir dir;
  const std::string fifo = dir.file("fifo"), big = dir.file("big.scn"),
                    long_line = dir.file("long.scn"), sub = dir.file("sub");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  write_file(big, std::string((1 << 20) + 1, '#'));
  write_file(long_line, "ch1.on = on\n# " + std::string(5000, 'x') + "\n");
  struct Case {
    std::string path, reason;
  } cases[] = {
      {"/dev/zero", "/dev/zero: not a regular file"},
      {fifo, fifo + ": not a regular file"},
      {sub, sub + ": Is a directory"},
      {big, big + ": larger than 1 MiB"},
      {long_line, long_line + ": line 2 is longer than 4096 characters"},
      {dir.file("missing.scn"), dir.file("missing.scn") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{TDSVIEW_BIN, "--headless", "--keys", "ESC", "--scenario",
                                   c.path},
          {TDSSIM_BIN, "--check", "--scenario", c.path}}) {
      SCOPED_TRACE(argv[0] + " " + c.path);
      const Result r = testing_proc::run(argv, testing_proc::quiet_env(20));
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_code, 64) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
  }
}

std::string scenarios() { return std::string(TDS_SOURCE_DIR) + "/src/sim/scenarios/"; }

// A headless run whose key script has run out ends by itself wherever the program waits:
// in its command loop as after ESC (0); anywhere else with 3 and a line saying where. While
// the instrument is waited for, a script's next key cannot come either.
TEST(ScriptRunOut, EndsWhereverTheProgramWaits) {
  testing_pc::ScratchDir dir;
  const std::string mute = dir.file("mute.scn"), cut = dir.file("cut.scn");
  write_file(mute, "fault.silence = on\nfault.scope = replies\n");
  write_file(cut, "fault.cut_after = 100\nfault.scope = curve\n");
  struct Case {
    const char* where;
    std::vector<std::string> args;
    int code;
    std::string said;   // on stderr; empty: nothing
  } cases[] = {
      {"command loop, no script", {"--sim", "--keys", ""}, 0, ""},
      {"command loop, after a read", {"--sim", "--keys", "idle 5 idle"}, 0, ""},
      {"Retry/Abort prompt",
       {"--scenario", scenarios() + "silent.scn", "--keys", "wait:10"},
       3,
       // What the line brought is said at the prompt first.
       "tdsview: no answer on the simulated instrument: nothing came back\n"
       "tdsview: the key script ran out at the Retry/Abort prompt"},
      {"a reply",
       {"--scenario", mute, "--keys", "idle 5"},
       3,
       "tdsview: the key script ran out while waiting for the instrument (the reply to SEL?), "
       "which has sent nothing for 5 s"},
      {"a reply, with tokens left for later",
       {"--scenario", mute, "--keys", "idle 5 1 ESC"},
       3,
       "tdsview: the key script cannot go on while waiting for the instrument (the reply to "
       "SEL?)"},
      {"a block",
       {"--scenario", cut, "--keys", "idle 5"},
       3,
       "tdsview: the key script ran out while waiting for the instrument (reading CH1: 3%)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const Result r = run_virtual(c.args, 60);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    if (c.said.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      // A mute instrument does not answer the acquisition hold's query either: its note
      // comes first.
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
  }
}

// Waits that the instrument answers never end a headless run: the host's own traffic at the
// key wait (live zoom's refreshes) answers what the viewer waits for then; a key wait long
// past the last traffic is no wait for the instrument; and what came for the serial settings
// search's earlier probes is not the current wait's.
TEST(ScriptRunOut, WaitsTheInstrumentAnswersGoOn) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"live zoom's refreshes for 8 s",
       {"--sim", "--keys", "idle 5 idle M + + + F5 wait:8000 F5 idle 5 idle ESC"}},
      {"a key that speaks to no one after 6 s at the key wait",
       {"--sim", "--keys", "idle 5 idle wait:6000 Z wait:500 ESC"}},
      {"--setup-link with a 600-baud instrument that takes CR alone, 5 ms late",
       {"--sim", "--scenario", scenarios() + "slow_negotiation.scn", "--setup-link", "--keys",
        "idle 5 idle ESC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run_virtual(c.args, 120);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// A shot: file that could not be written is said on stderr (as well as on line 0) and makes
// the exit code 73 at the end; the run goes on. (A --save failure: export_save_test.)
TEST(WriteFailures, AShotThatCannotBeWrittenShowsOnStderrAndEndsWith73) {
  testing_pc::ScratchDir dir;
  const std::string fifo = dir.file("fifo.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const Result r = run_virtual({"--sim", "--keys",
                                "idle shot:" + fifo + " shot:" + dir.file("after.png") + " ESC"});
  EXPECT_EQ(r.exit_code, 73);
  EXPECT_EQ(r.err, "tdsview: cannot write " + fifo + ": not a regular file\n");
  struct stat st {};
  EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));   // left as it was
  EXPECT_EQ(access(dir.file("after.png").c_str(), F_OK), 0);             // the run went on
}

// Links that another user planted in a folder that others may write (sticky and
// world-writable, as /tmp), under the names a run writes to: shot:, view: and --record
// refuse each, saying why, and the file a link points to keeps its content; a link of the
// user's own in the same folder is followed. Changing a link's owner needs root.
TEST(PlantedLinks, AnotherUsersLinkInASharedFolderIsNotWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  testing_pc::ScratchDir dir;
  const std::string shared = dir.file("shared"), victim = dir.file("victim");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  write_file(victim, "mine\n");
  const auto plant = [&](const std::string& name) {
    const std::string link = shared + "/" + name;
    EXPECT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_EQ(lchown(link.c_str(), 54321, 54321), 0);
    return link;
  };
  const auto refusal = [&shared](const std::string& link) {
    return "tdsview: cannot write " + link + ": a symbolic link of another user (uid 54321) in " +
           shared + ", a directory others may write; not followed\n";
  };
  const std::string shot = plant("s.png"), view = plant("v.png"), rec = plant("r.rec");
  const std::string own = shared + "/own.png", own_target = dir.file("own-target.png");
  ASSERT_EQ(symlink(own_target.c_str(), own.c_str()), 0);

  const Result r = run_virtual({"--sim", "--keys", "idle 0 shot:" + shot + " view:" + view +
                                                       " shot:" + own + " idle ESC"});
  EXPECT_EQ(r.exit_code, 73);
  EXPECT_EQ(r.err, refusal(shot) + refusal(view));
  const Result recorded = run_virtual({"--sim", "--record", rec, "--keys", "idle 0 idle ESC"});
  EXPECT_EQ(recorded.exit_code, 73);
  EXPECT_EQ(recorded.err, refusal(rec));

  FILE* f = std::fopen(victim.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(text, "mine\n");
  for (const std::string& link : {shot, view, rec}) {
    struct stat st {};
    EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
  }
  struct stat st {};
  EXPECT_TRUE(stat(own_target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0);
}

// The device goes away while a block comes in: the read ends at once without a key, as a
// receive failure, the loss said; the script then runs out in the command loop (0), where a
// wait that never ended would have run out in the block (3).
TEST(LostDevice, APtyClosedInTheMiddleOfABlockEndsTheRead) {
  testing_pc::ScratchDir dir;
  const std::string log = dir.file("blocks.log");
  // Slow blocks (a millisecond after each byte), so that the end comes in the middle.
  // Its port is a link to the pty, gone with it: the viewer's tries to open the lost line
  // again must not reach the pty that another test is given the number of next.
  testing_proc::SimOnPty sim({"--log", log, "fault.byte_gap_ms=1", "fault.scope=curve"});
  const std::string pty = sim.port();
  ASSERT_FALSE(pty.empty());
  auto viewer = std::async(std::launch::async, [&] {
    return run_viewer({"--port", pty, "--keys", "idle 5 shot:" + dir.file("after.png")}, 60);
  });
  // The block is on its way once tdssim logs it.
  for (int i = 0; i < 600; ++i) {
    FILE* f = std::fopen(log.c_str(), "r");
    const bool logged = f && std::fgetc(f) != EOF;
    if (f) std::fclose(f);
    if (logged) break;
    usleep(100000);
  }
  sim.stop();
  const Result r = viewer.get();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("tdsview: Lost " + pty + ": "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ran out"), std::string::npos) << r.err;
  EXPECT_EQ(access(dir.file("after.png").c_str(), F_OK), 0);
}

// Whether process `pid` has the character device open that `fd` is open on.
bool holds_device(int pid, int fd) {
  struct stat own {};
  return fstat(fd, &own) == 0 && testing_proc::holds_device(pid, own.st_rdev);
}

// A port that another program holds exclusively (TIOCEXCL) is refused, naming the holder,
// even where the open would succeed (as root); a flag that outlived its holder (a pty
// keeps it while its master is open) is no reason to refuse.
TEST(ExclusiveUse, APortHeldExclusivelyIsRefusedNamingTheHolder) {
  int master = -1, slave = -1;
  char name[64] = "";
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(ioctl(slave, TIOCEXCL), 0);
  const Result held = run_viewer({"--port", name, "--keys", "A"}, 60);
  EXPECT_EQ(held.exit_code, 2);   // not found, then Abort
  EXPECT_NE(held.err.find(std::string("tdsview: Can't open ") + name + ": in exclusive use by "),
            std::string::npos)
      << held.err;
  if (geteuid() == 0) {
    // This test holds it; so may another test's viewer that, as root, reopened the path of
    // its own lost pty once the number came to this one. Either way the pid named holds it.
    const size_t at = held.err.find("(pid ");
    ASSERT_NE(at, std::string::npos) << held.err;
    const int pid = std::atoi(held.err.c_str() + at + 5);
    EXPECT_TRUE(pid == getpid() || holds_device(pid, slave)) << held.err;
  }

  close(slave);   // the flag stays on the pty, but nobody holds it any more
  const Result free = run_viewer({"--port", name, "--keys", "A"}, 60);
  EXPECT_EQ(free.exit_code, 2);
  EXPECT_EQ(free.err.find("Can't open"), std::string::npos) << free.err;
  close(master);
}

}  // namespace
