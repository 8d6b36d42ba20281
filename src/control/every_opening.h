// A command line the host sends once on every opening of the line (the first, and each
// after a lost line comes back), at the program's key wait, after what goes first: the
// identity query and the front panel's lock. The line is kept meanwhile, so that the reads'
// hold waits for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "control/engine.h"
#include "control/exchange.h"
#include "pc/machine.h"

namespace control {

class EveryOpening : public pc::PollHook {
 public:
  // `ready`: the program is in its command loop. `after`: what of the host's is still owed
  // and goes first.
  EveryOpening(Engine& engine, std::string name, std::function<bool()> ready,
               std::function<bool()> after);

  // The line is still to go out on this opening of the line (or is going out).
  bool owed() const;
  // Times it has gone out.
  unsigned times_sent() const { return sent_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 protected:
  // The line, and whether it is a query whose one answer line is waited for.
  virtual std::string line() const = 0;
  virtual bool answered() const = 0;
  // The exchange has ended: the answer that came (nothing for a set command or none in time).
  virtual void ended(const std::optional<std::string>& answer) { (void)answer; }
  // No more from now on (the run's end).
  void stop() { stopped_ = true; }
  Client& client() { return client_; }

 private:
  Client client_;
  Exchange exchange_;
  std::function<bool()> ready_, after_;
  bool sent_once_ = false, stopped_ = false;
  unsigned done_at_ = 0;   // the line's opening it last went out on
  unsigned sent_ = 0;
};

}  // namespace control
