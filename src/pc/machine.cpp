// The stand-in PC's dispatch: ports, ticks, console, screen and program end.
#include "pc/machine.h"

#include <cstdlib>

namespace pc {

Machine::Machine(Clock& clock, Framebuffer& screen, uint32_t start_ticks)
    : clock_(clock), screen_(screen), timer_(clock), tick_source_(clock, start_ticks) {
  bus_.attach(IntervalTimer::kBase, IntervalTimer::kPorts, timer_);
}

Machine::~Machine() = default;

void Machine::add_poll_hook(PollHook* hook) { hooks_.push_back(hook); }

void Machine::poll(bool waiting_for_key) {
  if (polling_) return;   // a hook that reads keys or ticks itself must not recurse
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }   // also when a hook ends the program by throwing
  } guard{polling_};
  polling_ = true;
  for (PollHook* h : hooks_) h->poll(*this, waiting_for_key);
}

uint8_t Machine::in(uint16_t port) {
  ++activity_;
  if (port >= IntervalTimer::kBase && port < IntervalTimer::kBase + IntervalTimer::kPorts)
    poll(false);
  return bus_.in(port);
}

void Machine::out(uint16_t port, uint8_t value) {
  ++activity_;
  bus_.out(port, value);
}

uint32_t Machine::ticks() {
  ++activity_;
  poll(false);
  uint32_t t = tick_source_.ticks();
  if (t == last_ticks_) clock_.rest(idle_rest_ns_);
  last_ticks_ = t;
  return t;
}

bool Machine::key_waiting() {
  bool waiting_for_key = activity_ == activity_at_kbhit_;
  activity_at_kbhit_ = activity_;
  poll(waiting_for_key);
  if (keyboard_.waiting()) return true;
  clock_.rest(idle_rest_ns_);
  return false;
}

int Machine::take_key() {
  while (!key_waiting()) {
  }
  ++keys_taken_;
  return keyboard_.take();
}

bool Machine::open_screen(std::string* why) {
  if (!host_) return true;   // headless: the framebuffer alone
  return host_->open(why);
}

void Machine::close_screen() {
  if (host_) host_->close();
}

void Machine::end_program(int code) {
  if (exit_) exit_(code);
  std::exit(code);
}

}  // namespace pc
