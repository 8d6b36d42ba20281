// The viewer on a virtual clock.
#include "support/virtual_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "host/options.h"
#include "state/viewer_state.h"

namespace testing_pc {

namespace {
struct ProgramEnd {
  int code;
};
}  // namespace

VirtualViewer::VirtualViewer(const sim::Scenario& s, uint64_t clock_step_ns)
    : clock_(clock_step_ns), instrument_(s) {}

host::Viewer& VirtualViewer::start(std::vector<std::string> args, std::vector<pc::PollHook*> more,
                                   std::unique_ptr<pc::SerialBackend> line) {
  viewer_.reset();
  reset_viewer_state();
  args.insert(args.begin(), "tdsview");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  const host::ParsedCommandLine cl = host::parse_options(int(argv.size()), argv.data(), nullptr);
  EXPECT_TRUE(cl.run) << cl.err;
  host::Viewer::Seams seams;
  seams.clock = &clock_;
  seams.line = line ? std::move(line) : std::make_unique<host::SimBackend>(instrument_);
  seams.extra_hooks = std::move(more);
  seams.exit = [](int code) { throw ProgramEnd{code}; };
  seams.err = [this](const std::string& l) {
    said_.push_back(l);
    std::fputs(l.c_str(), stderr);
  };
  viewer_ = std::make_unique<host::Viewer>(cl.options, std::move(seams));
  return *viewer_;
}

int VirtualViewer::run() {
  try {
    return viewer_->run();
  } catch (const ProgramEnd& e) {
    return e.code;
  }
}

}  // namespace testing_pc
