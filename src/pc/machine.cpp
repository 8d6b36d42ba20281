// The stand-in PC's dispatch: ports, ticks, console, screen and program end.
#include "pc/machine.h"

#include <algorithm>
#include <cstdlib>

namespace pc {
namespace {

// A flag that is set for a scope, and cleared also when a hook ends the program by throwing.
struct SetWhile {
  explicit SetWhile(bool& flag) : flag_(flag) { flag_ = true; }
  ~SetWhile() { flag_ = false; }
  bool& flag_;
};

}  // namespace

Machine::Machine(Clock& clock, Framebuffer& screen, uint32_t start_ticks)
    : clock_(clock), screen_(screen), timer_(clock), tick_source_(clock, start_ticks) {
  bus_.attach(IntervalTimer::kBase, IntervalTimer::kPorts, timer_);
  last_read_.fill(-1);
}

Machine::~Machine() = default;

void Machine::add_poll_hook(PollHook* hook) { hooks_.push_back(hook); }

void Machine::poll(bool waiting_for_key) {
  if (polling_) return;   // a hook that reads keys or ticks itself must not recurse
  const SetWhile polling(polling_);
  for (PollHook* h : hooks_) h->poll(*this, waiting_for_key);
}

namespace {

bool timer_port(uint16_t port) {
  return port >= IntervalTimer::kBase && port < IntervalTimer::kBase + IntervalTimer::kPorts;
}

// A rest in a fine wait shorter than this costs more processor time than it saves.
constexpr uint64_t kShortestTimerRestNs = 20000;

// How long before a tick the rests stop while characters are on their way: more than the
// time a rest usually overruns its end.
constexpr uint64_t kTickGuardNs = 500000;

// While a serial device is waited on, the rest goes in pieces (a window's events cannot be
// waited for at the same time): a quarter of the time the line has been quiet, within
// these bounds.
constexpr uint64_t kShortestPieceNs = 3000000;
constexpr uint64_t kLongestPieceNs = 50000000;

// A window rests for its events only in rests at least this long: a shorter one is left to
// the clock (or the device), since the wait costs more than it saves, and the window takes
// its events at the next poll.
constexpr uint64_t kShortestWindowRestNs = 10000000;

}  // namespace

uint8_t Machine::in(uint16_t port) {
  const bool timer = timer_port(port);
  if (timer) poll(false);
  ++activity_;
  if (timer) timer_activity_ = activity_;
  const uint8_t v = bus_.in(port);
  if (port >= last_read_.size() || last_read_[port] != v) only_polls_ = false;
  if (port < last_read_.size()) last_read_[port] = v;
  return v;
}

void Machine::out(uint16_t port, uint8_t value) {
  const bool timer = timer_port(port);
  // A run of interval timer accesses with nothing else in between is a fine wait.
  const bool run_goes_on = timer && timer_activity_ == activity_;
  if (run_goes_on) rest_in_fine_wait();   // before a latch command, so that it latches the time after
  only_polls_ = false;
  ++activity_;
  if (timer) timer_activity_ = activity_;
  const uint64_t latches = timer_.latches();
  bus_.out(port, value);
  if (timer && timer_.latches() != latches)
    fine_waits_.reading(timer_.latched_counts(), !run_goes_on);
}

// Inside a fine wait: rests until just before the unit in progress can end.
void Machine::rest_in_fine_wait() {
  uint64_t end_counts = 0;
  if (idle_rest_ns_ == 0 || !fine_waits_.unit_end(&end_counts)) return;
  const uint64_t end = timer_.time_of_counts(end_counts);
  const uint64_t guard = fine_waits_.guard_ns();
  const uint64_t now = clock_.now_ns();
  if (end < now + guard + kShortestTimerRestNs) return;   // the last stretch is polled
  const uint64_t target = end - guard;
  clock_.rest_until(target);
  fine_waits_.rested(target, clock_.now_ns());
}

// Nothing new in a poll of the keyboard or the tick count: rests until the first time at
// which anything the program might look at next can change, or briefly when that cannot
// be known.
// A poll found nothing new. Right after other work it may be a check made once, which
// must not hold the program up: only the same poll again rests.
void Machine::nothing_new() {
  if (only_polls_) rest_idle();
  only_polls_ = true;
}

void Machine::rest_idle() {
  if (idle_rest_ns_ == 0) return;
  const uint64_t now = clock_.now_ns();
  const uint64_t tick = tick_source_.next_tick_ns(now);
  uint64_t until = std::min(tick, bus_.look_again_ns(now));
  for (PollHook* h : hooks_) until = std::min(until, h->poll_again_ns(*this, now));
  if (until <= now) until = now + idle_rest_ns_;
  // A character that comes in before the tick count grows must be seen before the count
  // has grown, as it would be without rests (a timed receiver takes a grown count with no
  // character waiting for a time-out), so the last stretch before a tick is polled without
  // rests.
  const uint64_t input = bus_.next_input_ns(now);
  if (input < tick) {
    if (now + kTickGuardNs >= tick) return;
    until = std::min(until, tick - kTickGuardNs);
  }
  auto hooks_rest = [&](uint64_t end) {
    if (end - now < kShortestWindowRestNs) return false;
    for (PollHook* h : hooks_)
      if (h->rest_until(*this, end)) return true;
    return false;
  };
  // A device whose input comes unforeseen (a real serial port) is waited on itself, so
  // that a character is looked at as soon as it is in. A window's events cannot be waited
  // for together with it: the rest goes in pieces, short while the line is busy, and the
  // last stretch before a tick is left to the device, for the same reason as above.
  if (bus_.input_unforeseen(now)) {
    uint64_t end = until;
    if (now + kTickGuardNs < tick) {
      const uint64_t quiet = now - std::min(now, serial_activity_ns_);
      const uint64_t length = std::clamp(quiet / 4, kShortestPieceNs, kLongestPieceNs);
      end = std::min({until, now + length, tick - kTickGuardNs});
      if (hooks_rest(end)) return;
    }
    bus_.wait_for_input(now, end);
    return;
  }
  if (hooks_rest(until)) return;
  clock_.rest(until - now);
}

uint32_t Machine::ticks() {
  ++activity_;
  poll(false);
  uint32_t t = tick_source_.ticks();
  if (t == last_ticks_)
    nothing_new();
  else
    only_polls_ = false;
  last_ticks_ = t;
  return t;
}

// The program waits for a key when it looks at the keyboard again, having found no key and
// touched nothing since. A loop that empties the keyboard (a key found, taken, looked for
// again) is no wait: a key given to it would be thrown away.
bool Machine::key_waiting() {
  bool waiting_for_key = activity_ == activity_at_kbhit_ && !key_found_;
  activity_at_kbhit_ = activity_;
  {
    const SetWhile keyboard(polling_keyboard_);
    poll(waiting_for_key);
  }
  key_found_ = keyboard_.ready();
  if (key_found_) {
    only_polls_ = false;
    return true;
  }
  nothing_new();
  return false;
}

int Machine::take_key() {
  if (!key_waiting()) {
    const SetWhile prompt(waiting_in_getch_);
    while (!key_waiting()) {
    }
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
