// An Xvfb of a test's own, for tests of the real window when DISPLAY names no X server.
#pragma once

#include <string>

#include "support/process.h"

namespace testing_pc {

class XServer {
 public:
  XServer() = default;
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Uses DISPLAY when it is set; otherwise starts Xvfb and sets DISPLAY to it. With a
  // `screen` size ("1920x1080") it always starts an Xvfb of that screen. False, with the
  // reason, when there is no X server to be had.
  bool start(std::string* why, const std::string& screen = {});
  void stop();
  std::string display() const { return display_; }

 private:
  testing_proc::Child server_;
  std::string display_;
};

}  // namespace testing_pc
