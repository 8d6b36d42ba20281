// The program waiting for the instrument, told from its own polls and the traffic: a
// receiver looks at the keyboard between looks at the line, where the command loop or a
// prompt waits for a key alone. The one judge of an instrument's silence: how long the line
// has been quiet in such a wait (a headless run ends on it, the window's strip and title
// say it), and how long the reply now awaited has taken against what the line's speed
// explains (a logger's limit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "line/traffic_decoder.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace ui {

class InstrumentWait final : public pc::PollHook, public serial::TrafficDecoder::Listener {
 public:
  // A wait on a line quiet this long: the instrument has stopped answering.
  static constexpr uint64_t kSilentNs = 5'000'000'000;
  // What a reply may take beyond its characters at the line's speed (the instrument's own
  // delay, a loaded machine).
  static constexpr uint64_t kSlackNs = 2'000'000'000;
  // The longest reply line the program asks for, in characters.
  static constexpr uint64_t kLongestLine = serial::TrafficDecoder::kMaxLine;

  // Listens to `traffic` from now on; `char_ns` gives the line's character time now.
  InstrumentWait(serial::TrafficDecoder& traffic, pc::Clock& clock,
                 std::function<uint64_t()> char_ns);
  InstrumentWait(const InstrumentWait&) = delete;
  InstrumentWait& operator=(const InstrumentWait&) = delete;

  // Told whenever the whole seconds of silence shown change: 0 when the wait is not silent
  // (or over); from kSilentNs on, the seconds the line has been quiet.
  void on_silence(std::function<void(unsigned seconds)> f) { silence_ = std::move(f); }
  // Told when the program waits for a key again after a wait for the instrument: whatever
  // it waited for, it no longer does (a key stopped the wait).
  void on_key_wait(std::function<void()> f) { key_wait_ = std::move(f); }

  // The program waits for the instrument (its latest look at the keyboard was a receiver's).
  bool waiting() const { return waiting_; }
  // Since when the line has been quiet in this wait.
  uint64_t quiet_since(const pc::Machine& m) const;
  // The reply awaited now (a query's line, a block) has taken longer than the line's speed
  // explains by kSlackNs.
  bool overdue(uint64_t now_ns) const { return awaiting_ && now_ns >= limit_ns(); }
  // When it will be; kNoDeadline while no reply is awaited.
  uint64_t limit_ns() const;
  // How long the reply awaited has taken, and what the line's speed explains of it.
  uint64_t awaited_ns(uint64_t now_ns) const { return now_ns - asked_ns_; }
  // When the reply awaited (or last awaited) was asked for: it stands for that reply.
  uint64_t asked_ns() const { return asked_ns_; }
  uint64_t explained_ns() const { return explained_ns_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

  // serial::TrafficDecoder::Listener
  void break_started() override { awaiting_ = false; }
  void command_sent(const std::string& line) override;
  void reply_received(const std::string& command, const std::string& reply) override;
  void block_byte(unsigned channel, size_t index, uint8_t byte) override;

 private:
  const serial::TrafficDecoder& traffic_;
  pc::Clock& clock_;
  std::function<uint64_t()> char_ns_;
  std::function<void(unsigned)> silence_;
  std::function<void()> key_wait_;
  bool waiting_ = false;
  uint64_t wait_start_ns_ = 0;
  unsigned silent_seconds_ = 0;   // as last told
  bool awaiting_ = false;         // a query's reply or a block has yet to come whole
  uint64_t asked_ns_ = 0;
  uint64_t explained_ns_ = 0;
};

}  // namespace ui
