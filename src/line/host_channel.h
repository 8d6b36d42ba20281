// The host's own conversation with the instrument, on the system's serial line.
//
// HostChannel stands between the UART model (through the SerialTap) and the line's back end.
// It passes the system's traffic through untouched. While the host speaks (only ever while
// the program waits for a key in its command loop, so that the system neither sends nor
// expects anything), it sends the host's command lines, character after character at the
// line's rate, and takes every character that comes back for the host: none reaches the
// UART, so none reaches the system's receive buffer. The host's traffic is not shown to the
// tap's observers (title, reply watch, recorder) either.
//
// The host's talk goes through control::Engine, which lends the channel to one of the
// host's at a time; a transaction at the program's key wait runs:
//   channel.begin(now);                       // replies are the host's from now on
//   channel.send(command);                    // a line end (CR) is added
//   ... at every poll: channel.pump(now); then
//   if (channel.take_line(&reply)) ...        // a whole reply line, its line end dropped
//   channel.take_block(&block)                // or a counted block "#<d><len>..." (CURVe?)
//   ... with a deadline of the host's own for an answer that does not come;
//   channel.end(now, kSettledNs);             // the system's turn again, once it is quiet
//                                             // (kQuietNs after a time-out)
// The program goes on only when the hook lets the key through; until then the hook keeps
// the key held (pc::Keyboard::hold) and asks to be polled again at channel.next_due_ns().
// A reply that comes after end() is still taken away while the line is not yet quiet
// (settled()): the hook waits for settled() before it gives the key back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "line/line_observer.h"
#include "pc/serial_backend.h"

namespace serial {

class HostChannel final : public pc::SerialBackend {
 public:
  // How long the line must be quiet after end() before the system's bytes flow again: a
  // host that has every answer it asked for needs only the line end's last character or
  // so; one that gave up waiting, long enough for a late answer to come whole.
  static constexpr uint64_t kSettledNs = 2'000'000;
  static constexpr uint64_t kQuietNs = 100'000'000;
  // A line that never goes quiet (an instrument that talks without end) is given back after
  // this many character times past the host's last character, two waveform blocks' worth:
  // no late answer of the host's takes longer, and no key waits on the line for ever.
  static constexpr uint64_t kLongestSettleChars = 2 * 2514;

  explicit HostChannel(pc::SerialBackend& line) : line_(line) {}
  // Told of the host's own traffic (a recorder of everything on the line); the system's
  // traffic is told by the tap above.
  void add_observer(LineObserver* o) { observers_.push_back(o); }

  // SerialBackend: the system's traffic, passed on.
  bool open(std::string* why) override;
  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override { line_.set_break(on, t_ns); }
  void set_modem(bool dtr, bool rts) override { line_.set_modem(dtr, rts); }
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool take_failure(std::string* why) override;
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override {
    return line_.arrivals(now_ns, next_ns, last_ns);
  }
  bool can_wait() const override { return line_.can_wait(); }
  bool holds_input() const override { return line_.holds_input(); }
  void wait(uint64_t now_ns, uint64_t until_ns) override { line_.wait(now_ns, until_ns); }

  // The host's side.
  // Replies go to the host from now on; what it had received before is dropped.
  void begin(uint64_t now_ns);
  bool speaking() const { return speaking_; }
  // Someone of the host's speaks, or its replies are still being taken away (not settled):
  // no other may begin meanwhile.
  bool in_use() const { return diverting_; }
  // Queues one command line, sent with a CR after it. The first after a loss goes after a
  // line end of its own: a command the loss cut short is ended first (the instrument takes
  // the empty line for a null command), so that it is never glued to the next.
  void send(std::string_view command);
  // The host's own break (a device clear), while it speaks.
  void host_break(bool on, uint64_t now_ns);
  // Sends what is due and takes what has come. Call it at every poll while speaking and
  // until settled().
  void pump(uint64_t now_ns);
  // Every character queued has left.
  bool sent() const { return queue_.empty(); }
  // A whole line (ended by CR or LF; an empty line is skipped), without its line end.
  bool take_line(std::string* line);
  // A counted block, "#<d><len>" and len bytes, with anything before the "#" (a header
  // such as ":CURVE ") and the line end after it: the len bytes. False until it is whole.
  bool take_block(std::string* data);
  // Everything that came, as it came (a file sent raw, such as a screen image), appended
  // to *data; false when nothing came.
  bool take_bytes(std::string* data);
  // Characters that came with an error mark, since begin().
  unsigned errors() const { return errors_; }
  // The host is done: the system's turn once what is queued has gone out and the line has
  // been quiet `quiet_ns`, or has talked on for `longest_chars` character times.
  void end(uint64_t now_ns, uint64_t quiet_ns = kQuietNs,
           uint64_t longest_chars = kLongestSettleChars);
  // After end(): nothing more came for the quiet time (or the line talked on past the longest
  // settling), and the system's bytes flow again.
  bool settled(uint64_t now_ns);
  // After end() and once sent(): the system's turn at once, whatever still comes (a key that
  // must not wait for the line).
  void give_back();
  // When pump() should be called again (the next character to send, the end of the quiet).
  uint64_t next_due_ns(uint64_t now_ns) const;
  // The line's device was lost and not opened again since.
  bool lost() const { return lost_; }
  // How often the line's device was opened (by the program or by reopen()): a new count
  // means an instrument that may have been reset or used by someone else in between.
  unsigned openings() const { return openings_; }
  // Opens a lost device again (as a detection retry would), with the line's settings.
  bool reopen(std::string* why);
  // Characters that reached the system since the start: what the instrument answered the
  // program.
  uint64_t system_received() const { return system_received_; }

 private:
  void take_arrived(uint64_t now_ns);

  pc::SerialBackend& line_;
  pc::LineSettings settings_{};
  bool configured_ = false;
  bool speaking_ = false;
  bool diverting_ = false;     // replies are the host's (speaking, or not yet quiet after)
  bool lost_ = false;
  bool cut_ = false;           // lost since the host's last line: a command may be cut short
  bool untold_ = false;        // a loss the host found, not yet told to the system
  std::string untold_why_;
  unsigned openings_ = 0;
  std::deque<uint8_t> queue_;  // the host's characters still to send
  uint64_t next_tx_ns_ = 0;    // when the next of them may start
  uint64_t last_rx_ns_ = 0;    // when the host last received or sent
  uint64_t quiet_ns_ = kQuietNs;
  uint64_t settle_by_ns_ = 0;  // given back by then, quiet or not (0: the queue still sends)
  uint64_t longest_chars_ = kLongestSettleChars;
  std::string rx_;             // what came for the host
  unsigned errors_ = 0;
  uint64_t system_received_ = 0;
  std::vector<LineObserver*> observers_;
};

}  // namespace serial
