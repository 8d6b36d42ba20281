// The tests' child processes: one whose test process dies first dies with it, one that goes out
// of scope is ended and reaped, even when it ignores SIGTERM, and a wait tells a running child
// from an ended one.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"

namespace {

using testing_proc::Child;

// A child that idles until a signal ends it, once it has written a byte to `ready`.
void idle(int ready) {
  if (write(ready, "r", 1) != 1) _exit(1);
  for (;;) pause();
}

TEST(TestChildren, AChildDiesWithTheProcessThatStartedIt) {
  for (int death_signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(death_signal);
    int pids[2], go[2];
    ASSERT_EQ(pipe(pids), 0);
    ASSERT_EQ(pipe(go), 0);
    // The middle process starts an idle child, tells its pid, and leaves without ending it.
    Child middle([&] {
      int ready[2];
      if (pipe(ready) != 0) _exit(1);
      Child idler([&] { idle(ready[1]); }, death_signal);
      char c;
      if (read(ready[0], &c, 1) != 1) _exit(1);
      const pid_t pid = idler.pid();
      if (write(pids[1], &pid, sizeof pid) != sizeof pid) _exit(1);
      if (read(go[0], &c, 1) != 1) _exit(1);
      _exit(0);
    });
    pid_t idler = -1;
    ASSERT_EQ(read(pids[0], &idler, sizeof idler), static_cast<ssize_t>(sizeof idler));
    const int idler_fd = static_cast<int>(syscall(SYS_pidfd_open, idler, 0));
    ASSERT_GE(idler_fd, 0) << errno;
    ASSERT_EQ(write(go[1], "g", 1), 1);
    const std::optional<int> middle_status = middle.wait();
    ASSERT_TRUE(middle_status && WIFEXITED(*middle_status) && WEXITSTATUS(*middle_status) == 0);
    // The idle child ends once its parent has gone.
    pollfd p = {idler_fd, POLLIN, 0};
    const bool ended = poll(&p, 1, 60000) == 1;
    EXPECT_TRUE(ended) << "the child outlived the process that started it";
    if (!ended) kill(idler, SIGKILL);   // not to leave it running
    for (int fd : {pids[0], pids[1], go[0], go[1], idler_fd}) close(fd);
  }
}

TEST(TestChildren, AChildOutOfScopeIsEndedAndReaped) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  char c;
  pid_t pid = -1;
  {
    Child idler([&] { idle(ready[1]); });
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    pid = idler.pid();
  }
  const int gone = kill(pid, 0), why = errno;
  EXPECT_EQ(gone, -1);   // no zombie left either
  EXPECT_EQ(why, ESRCH);

  // One that ignores SIGTERM is killed once the grace has passed.
  Child stubborn([&] {
    signal(SIGTERM, SIG_IGN);
    idle(ready[1]);
  });
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const int status = stubborn.stop(SIGTERM, 0.1);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(stubborn.pid(), -1);
  close(ready[0]);
  close(ready[1]);
}

TEST(TestChildren, AWaitTellsARunningChildFromAnEndedOne) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  Child child([&] {
    char c;
    _exit(read(go[0], &c, 1) == 1 ? 3 : 1);
  });
  EXPECT_FALSE(child.wait(0).has_value());
  EXPECT_FALSE(child.wait(0.05).has_value());
  ASSERT_EQ(write(go[1], "g", 1), 1);
  const std::optional<int> status = child.wait(60);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
  EXPECT_FALSE(child.wait(0).has_value());   // reaped: nothing left to wait for
  close(go[0]);
  close(go[1]);
}

}  // namespace
