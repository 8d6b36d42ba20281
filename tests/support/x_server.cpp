// Starting and ending an Xvfb for tests.
#include "support/x_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_pc {

bool XServer::start(std::string* why, const std::string& screen) {
  // Windows under the test server render without the GL driver's worker threads (one a core,
  // and a shader cache thread): a process that ends with dozens of them alive was seen to
  // crash the leak checker's stop of every thread at exit, under load.
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  const char* d = std::getenv("DISPLAY");
  if (screen.empty() && d && *d) {
    display_ = d;
    return true;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "pipe";
    return false;
  }
  // The server ends with the test that started it: a test that crashed must not leave it
  // running, holding the test runner's output pipes open (the runner would wait for ever).
  // SIGTERM lets it remove its lock file.
  server_ = testing_proc::Child([&] {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const std::string size = screen.empty() ? "1280x1024x24" : screen + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }, SIGTERM);
  close(fds[1]);
  // Xvfb writes its display number once it accepts clients (it can take long on a loaded
  // machine; a server that failed closes the pipe).
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    stop();
    *why = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

void XServer::stop() {
  if (server_.pid() <= 0) return;
  server_.stop(SIGTERM);
  unsetenv("DISPLAY");
}

}  // namespace testing_pc
