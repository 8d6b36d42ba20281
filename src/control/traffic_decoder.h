// The serial traffic between the viewer and the instrument, taken apart once for everything
// that follows it (the window title and the status strip, the saved records' reply watch):
// the break that starts a detection and the instrument's "DCL" that ends it, every command
// line sent, every reply line received with the command it answers, and the waveform block
// that "CURV?" brings for the channel of the last "DAT:SOU CHn", byte by byte. The viewer
// sends one command line at a time and the instrument answers before the next; that is all
// this relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/commands.h"
#include "line/line_observer.h"

namespace control {

class TrafficDecoder final : public serial::LineObserver {
 public:
  static constexpr size_t kBlockBytes = control::kBlockBytes;
  static constexpr size_t kMaxLine = 200;       // longer lines are cut (none the viewer uses)

  // What is told as the traffic goes; listeners are told in the order they were added,
  // once the decoder's own state (below) already shows the news.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void break_started() {}
    // The instrument's "DCL" after a break.
    virtual void instrument_answered() {}
    // A whole command line, without its line end.
    virtual void command_sent(const std::string& line) { (void)line; }
    // A reply line (up to its CR) to `command`, the last command sent; empty when that was
    // answered already.
    virtual void reply_received(const std::string& command, const std::string& reply) {
      (void)command, (void)reply;
    }
    // A block for channel 1 to 4 is asked for; its bytes follow, numbered from 0, the
    // ones after kBlockBytes as well, until the next command or break.
    virtual void block_started(unsigned channel) { (void)channel; }
    virtual void block_byte(unsigned channel, size_t index, uint8_t byte) {
      (void)channel, (void)index, (void)byte;
    }
  };

  void add_listener(Listener* l) { listeners_.push_back(l); }

  // From a break until the instrument's "DCL".
  bool detecting() const { return detecting_; }
  // The last command line sent whole, without its line end.
  const std::string& last_command() const { return last_command_; }
  // The channel (1 to 4) whose block is coming in; 0 when none.
  unsigned block_channel() const { return block_; }
  // Bytes of that block so far.
  size_t block_bytes() const { return block_bytes_; }

  void line_break(bool on, uint64_t t_ns) override;
  void line_sent(uint8_t byte, uint64_t t_ns) override;
  void line_received(const pc::RxChar& c, uint64_t t_ns) override;

 private:
  void command_ended();

  std::vector<Listener*> listeners_;
  bool detecting_ = false;
  char recent_[3] = {};        // the last three bytes received while detecting
  std::string command_;        // the command line being sent
  std::string last_command_;
  std::string asked_;          // the last command, until its reply has come
  std::string reply_;          // the reply line coming in
  unsigned source_ = 0;        // channel of the last "DAT:SOU CHn"; 0 = none
  unsigned block_ = 0;
  size_t block_bytes_ = 0;
};

}  // namespace control
