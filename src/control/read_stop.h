// The stop key (SPACE, which the program has no command for) during a read stops the whole
// read, not only the wait it ends. The program ends the wait in progress and takes the key,
// as it does for any key; the host then presses SPACE once for each further query of that
// read, so that every remaining wait ends at once and the line carries what it would for a
// user who pressed them. The program's other keys keep their own effect in a read: each
// ends the wait in progress, and the read goes on. ESC during a read, or while the host holds a key back, ends the run at once, as
// closing the window does. From the stop on, what the instrument sends is taken off the line
// (a client of the engine that comes before every other), until the program is back at its command loop's key wait and the
// line has been quiet (or has talked on for the longest the channel allows): no rest of a
// cut reply, nor a late one, reaches the receive buffer, and the next read is whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "control/engine.h"
#include "control/traffic_decoder.h"
#include "pc/machine.h"

namespace control {

class ReadStop final : public pc::PollHook, public TrafficDecoder::Listener {
 public:
  static constexpr uint8_t kStopKey = ' ';
  static constexpr uint8_t kEscape = 0x1B;

  // `ready`: the program is in its command loop (the instrument was found), as opposed to
  // the detection and its Retry/Abort prompt, whose keys stay the program's own.
  ReadStop(Engine& engine, TrafficDecoder& traffic, std::function<bool()> ready);
  ReadStop(const ReadStop&) = delete;
  ReadStop& operator=(const ReadStop&) = delete;

  // Whenever stopping() or reading_away() change.
  void on_change(std::function<void()> f) { changed_ = std::move(f); }
  // A key stopped the read in progress, which has not reached its end yet.
  bool stopping() const { return stopping_; }
  // The rest of cut replies is being taken off the line.
  bool reading_away() const { return reading_away_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

  // TrafficDecoder::Listener
  void command_sent(const std::string& line) override;
  void reply_received(const std::string& command, const std::string& reply) override;
  void block_byte(unsigned channel, size_t index, uint8_t byte) override;

 private:
  void at_key_wait(pc::Machine& m, uint64_t now);
  void changed() {
    if (changed_) changed_();
  }

  Client client_;
  std::function<bool()> ready_;
  std::function<void()> changed_;
  uint64_t queries_ = 0;         // queries the program sent so far
  uint64_t pressed_for_ = 0;     // the query the last stop key was for
  uint64_t stopped_at_ = 0;      // the query whose wait the first key cut
  bool owed_ = false;            // the last query's reply has not come whole
  bool stopping_ = false;
  bool cut_ = false;             // a wait of the read was cut: its rest to be read away
  bool reading_away_ = false;
  bool taken_ = false;           // the line is ours since the stop
};

}  // namespace control
