// The stand-in PC: the port bus with its devices, the tick count, the console and the
// screen, over one clock. The same class serves a real run (real clock, tty or simulated
// serial line, SDL window or none) and the tests (virtual clock, scripted serial line).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/clock.h"
#include "pc/fine_waits.h"
#include "pc/interval_timer.h"
#include "pc/keyboard.h"
#include "pc/platform.h"
#include "pc/port_bus.h"
#include "pc/tick_source.h"

namespace pc {

class Machine;

// Something the machine serves whenever the program polls the keyboard, a tick or the
// timer: the window (events, presentation) and the key script. `waiting_for_key` is true
// when the program polls the keyboard twice in a row without touching a port or the tick
// count in between: it is then doing nothing but wait for a key (the command loop, a key
// prompt), as opposed to a receiver that looks at the keyboard between polls of the UART.
class PollHook {
 public:
  static constexpr uint64_t kNoDeadline = UINT64_MAX;
  virtual ~PollHook() = default;
  virtual void poll(Machine& m, bool waiting_for_key) = 0;
  // The latest time by which the hook wants to be polled again when the machine would rest;
  // `now_ns` or earlier: at once (the machine then rests only briefly). A hook that says
  // nothing wants no time of its own (kNoDeadline): it acts on the program's own calls, and
  // a rest never lasts past the next tick, so it is polled at least that often anyway.
  virtual uint64_t poll_again_ns(Machine& m, uint64_t now_ns) {
    (void)m, (void)now_ns;
    return kNoDeadline;
  }
  // Rests until `until_ns` on the machine's clock or until input of the hook's own comes in
  // (the window's events), whichever is first. False when it cannot; the clock rests then.
  virtual bool rest_until(Machine& m, uint64_t until_ns) {
    (void)m, (void)until_ns;
    return false;
  }
};

// Opens and closes the visible screen for initgraph and closegraph; none means headless.
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  virtual bool open(std::string* why) = 0;
  virtual void close() = 0;
};

class Machine final : public Platform {
 public:
  Machine(Clock& clock, Framebuffer& screen, uint32_t start_ticks = 0);
  ~Machine() override;

  // Platform
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint32_t ticks() override;
  bool key_waiting() override;
  int take_key() override;
  Framebuffer& screen() override { return screen_; }
  bool open_screen(std::string* why) override;
  void close_screen() override;
  [[noreturn]] void end_program(int code) override;

  Clock& clock() { return clock_; }
  PortBus& bus() { return bus_; }
  Keyboard& keyboard() { return keyboard_; }

  void add_poll_hook(PollHook* hook);
  void set_screen_host(ScreenHost* host) { host_ = host; }
  // What end_program does; by default std::exit. Tests throw instead.
  void set_exit_handler(std::function<void(int)> handler) { exit_ = std::move(handler); }

  // The serial line carried a byte in either direction (the UART model calls this).
  void note_serial_activity() { serial_activity_ns_ = clock_.now_ns(); }
  uint64_t last_serial_activity_ns() const { return serial_activity_ns_; }
  // getch() calls so far, and key bytes the host spent (a read key of a single sequence that
  // brought nothing): a key script waits until its previous key has been taken.
  uint64_t keys_taken() const { return keys_taken_ + keyboard_.dropped(); }
  // Whether the poll in progress comes from a look at the keyboard (kbhit, or getch waiting),
  // rather than from the tick count or the timer; and whether it is a getch that waits for
  // a key with none there (a prompt), rather than kbhit.
  bool polling_keyboard() const { return polling_keyboard_; }
  bool waiting_in_getch() const { return waiting_in_getch_; }

  // How long kbhit and the tick count rest the processor when nothing is waiting and it
  // cannot be known when something will change; 0: they never rest. When it can be known
  // (the tick count, the transmitter, a simulated instrument's characters, the key script),
  // they rest until then.
  void set_idle_rest_ns(uint64_t ns) { idle_rest_ns_ = ns; }
  // Rests the processor inside the program's fine waits (the pacing of serial output, the
  // answer waits) whose units end at the first interval timer reading more than `limit`
  // counts after the last one ended: each rest stops just before the unit in progress can
  // end and leaves the end to the program's polls, so the readings it gets and the waits'
  // lengths are as without rests (FineWaits). 0, the default: fine waits are polled through.
  void rest_in_fine_waits(uint16_t limit) { fine_waits_ = FineWaits(limit); }
  // Fine waits seen to count some other unit (the rests stopped at the first).
  uint64_t fine_wait_misses() const { return fine_waits_.misses(); }

 private:
  void poll(bool waiting_for_key);
  void rest_idle();
  void nothing_new();
  void rest_in_fine_wait();
  Clock& clock_;
  Framebuffer& screen_;
  PortBus bus_;
  IntervalTimer timer_;
  TickSource tick_source_;
  Keyboard keyboard_;
  std::vector<PollHook*> hooks_;
  ScreenHost* host_ = nullptr;
  std::function<void(int)> exit_;
  uint64_t serial_activity_ns_ = 0;
  uint64_t keys_taken_ = 0;
  bool key_found_ = false;   // the last look at the keyboard found a key
  uint64_t idle_rest_ns_ = 200000;
  FineWaits fine_waits_;
  uint32_t last_ticks_ = ~0u;
  uint64_t activity_ = 0;          // port and tick reads so far
  uint64_t activity_at_kbhit_ = ~0ull;
  // Since the last poll of the keyboard or the tick count that found nothing new, the
  // program has only read ports and got what it got before from each: it is polling in a
  // loop, and the next such poll may rest until something can change. Otherwise (it did
  // other work in between, so it may be a check made once) the poll does not rest.
  bool only_polls_ = false;
  std::array<int16_t, 0x400> last_read_{};   // the value each PC I/O port last gave; -1 none
  uint64_t timer_activity_ = ~0ull;   // activity_ at the last access to the interval timer
  bool polling_ = false;
  bool polling_keyboard_ = false;
  bool waiting_in_getch_ = false;
};

}  // namespace pc
