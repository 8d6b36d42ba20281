// SIGINT, SIGTERM and SIGHUP (the terminal closed) as a request to stop: while an instance
// lives, any of them sets a flag instead of ending the process, so that a data logger ends
// between files (the continuous reads look at the flag at every key wait). A second signal ends the process
// at once, as the first would have without this.
#pragma once

#include <csignal>

namespace host {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const volatile std::sig_atomic_t* flag() const;
  // The signal that set the flag (SIGINT, SIGTERM or SIGHUP); 0 before one came.
  static int signal_number();

 private:
  struct sigaction old_int_ {}, old_term_ {}, old_hup_ {};
};

}  // namespace host
