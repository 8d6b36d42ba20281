// The signal handlers behind StopSignals. A handler can only reach the process's globals,
// so the flag is one, set by the handler and read by the continuous reads.
#include "host/stop_signals.h"

namespace host {
namespace {

volatile std::sig_atomic_t StopRequested = 0;
volatile std::sig_atomic_t StopSignal = 0;

void on_stop_signal(int sig) {
  StopSignal = sig;
  StopRequested = 1;
}

}  // namespace

StopSignals::StopSignals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;   // the second signal takes its default action
  sigaction(SIGINT, &sa, &old_int_);
  sigaction(SIGTERM, &sa, &old_term_);
  sigaction(SIGHUP, &sa, &old_hup_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGHUP, &old_hup_, nullptr);
}

const volatile std::sig_atomic_t* StopSignals::flag() const { return &StopRequested; }

int StopSignals::signal_number() { return StopSignal; }

}  // namespace host
