// A command line sent once on every opening of the line, at the key wait.
#include "control/every_opening.h"

namespace control {

EveryOpening::EveryOpening(Engine& engine, std::string name, std::function<bool()> ready,
                           std::function<bool()> after)
    : client_(engine, std::move(name), Precedence::Setup),
      exchange_(client_),
      ready_(std::move(ready)),
      after_(std::move(after)) {
  client_.keep_while([this] { return owed(); });
}

bool EveryOpening::owed() const {
  if (!exchange_.idle()) return true;
  if (stopped_ || (after_ && after_())) return false;   // what goes first keeps the line meanwhile
  return !client_.lost() && (!sent_once_ || done_at_ != client_.openings());
}

void EveryOpening::poll(pc::Machine& m, bool waiting_for_key) {
  if (!exchange_.idle()) {
    if (exchange_.poll(m)) ended(exchange_.answer());
    return;
  }
  if (!owed() || !waiting_for_key || (ready_ && !ready_()) || !client_.may_begin()) return;
  sent_once_ = true;
  done_at_ = client_.openings();
  ++sent_;
  exchange_.start(m, line(), answered());
}

uint64_t EveryOpening::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  return exchange_.poll_again_ns(now_ns);
}

}  // namespace control
