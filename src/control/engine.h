// The host's transactions with the instrument, run at the program's key wait over the host
// channel, and the one who may speak: the engine lends the line, and the key at the front of
// the keyboard, to one owner at a time, and tells when the owner changes (as a serial
// multiplexer gives one front end the focus).
//
// Each policy (the acquisition hold, the still reads, live zoom) speaks through its own
// Client. A transaction is: may_begin() at the key wait, begin(), ask() or send() commands,
// pump() at every poll and take the answers, with answer_overdue() as its deadline, then end()
// and, once settled(), the line goes back and the held key with it (give_key()). Between
// transactions a client may keep the line (the acquisition stopped for a read, zoomed
// refreshes under way): no client of a lower precedence begins meanwhile; one of a higher
// precedence may. None of the policies knows the others: the precedence decides.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/commands.h"
#include "line/host_channel.h"
#include "pc/keyboard.h"

namespace control {

class Engine;

// The precedence of a client's requests: a lower one waits for a higher one's.
enum class Precedence {
  Stop = -1,         // a read stopped by a key: what its cut replies still bring taken away
  Setup = 0,         // the instrument set as the reads need it, before anything else
  Asked = 1,         // what the person asked of the instrument itself (run, stop, a setting,
                     // its setup, its screen, its references, its measurement)
  Acquisition = 2,   // the acquisition held for a read the person or the reads asked for
  Refresh = 3,       // a partial refresh of what is shown
  Watch = 4,         // a watch of what may have changed
};

class Client {
 public:
  Client(Engine& engine, std::string name, Precedence precedence);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& name() const { return name_; }
  Precedence precedence() const { return precedence_; }

  // No transaction under way and no client of this one's precedence or higher keeps the line.
  bool may_begin() const;
  // The line is this client's: replies are its own from now on.
  void begin(uint64_t now_ns);
  // A command line, with its answer's deadline started again (it runs from when the line
  // has gone out whole: answer_due()).
  void ask(Command c) { ask(std::string_view(command_text(c))); }
  void ask(std::string_view line);
  // A command line that keeps the deadline as it stands (set commands, a restart).
  void send(Command c) { send(std::string_view(command_text(c))); }
  void send(std::string_view line);
  void pump(uint64_t now_ns);
  bool sent() const;
  bool take_line(std::string* line);
  bool take_block(std::string* data);
  bool take_bytes(std::string* data);
  unsigned errors() const;
  // Starts the deadline of the last ask once it has gone out: `allow_ns` from then.
  void answer_due(uint64_t now_ns, uint64_t allow_ns);
  // The deadline (0: the ask is still going out).
  uint64_t due_ns() const { return due_ns_; }
  bool answer_overdue(uint64_t now_ns) const { return due_ns_ && now_ns >= due_ns_; }
  // Done speaking: the system's turn once the line has been quiet `quiet_ns` (or has talked
  // on for `longest_chars` character times).
  void end(uint64_t now_ns, uint64_t quiet_ns = serial::HostChannel::kQuietNs,
           uint64_t longest_chars = serial::HostChannel::kLongestSettleChars);
  // After end() and sent(): the system's turn at once (a key typed that must not wait).
  void give_back();
  bool speaking() const;
  // After end(): the line is quiet and no longer this client's.
  bool settled(uint64_t now_ns);
  uint64_t next_due_ns(uint64_t now_ns) const;
  bool lost() const;
  bool reopen(std::string* why);
  // Characters that reached the system (the program's own traffic) since the start.
  uint64_t system_received() const;
  // The host's own break (a device clear), while the client speaks.
  void host_break(bool on, uint64_t now_ns);
  // The line's openings so far (serial::HostChannel::openings()).
  unsigned openings() const;

  // Keeps the line between transactions while `f` says so (the policy's own state).
  void keep_while(std::function<bool()> f) { keeps_ = std::move(f); }
  bool keeps() const { return keeps_ && keeps_(); }
  // The policy's state may have changed: the engine tells a new owner.
  void update();

  // The key at the front is held back from the program while this client speaks; only the
  // client that held it gives it back.
  void hold_key(pc::Keyboard& keys);
  void give_key(pc::Keyboard& keys);
  bool holds_key() const { return holds_key_; }
  // The key the program waits for, held back unless one is held already.
  void hold_waiting_key(pc::Keyboard& keys) {
    if (keys.waiting() && !keys.held()) hold_key(keys);
  }
  // At each poll of a transaction under way: the line pumped, and the program kept waiting.
  void speak(uint64_t now_ns, pc::Keyboard& keys) {
    pump(now_ns);
    hold_waiting_key(keys);
  }
  // After end(): once the line is settled, the held key given back; false until then.
  bool given_back(uint64_t now_ns, pc::Keyboard& keys) {
    if (!settled(now_ns)) return false;
    give_key(keys);
    return true;
  }

 private:
  friend class Engine;
  Engine* engine_;
  std::string name_;
  Precedence precedence_;
  std::function<bool()> keeps_;
  bool holds_key_ = false;
  uint64_t due_ns_ = 0;
};

class Engine {
 public:
  explicit Engine(serial::HostChannel& channel) : channel_(channel) {}
  // Clients that outlive it are let go of it.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The client that has the line now: the one whose transaction is under way, else the one
  // of the highest precedence that keeps it; nullptr when the line is free.
  const Client* owner() const;
  // Told the new owner (nullptr: free) whenever it changes.
  void on_owner_change(std::function<void(const Client*)> f) { changed_ = std::move(f); }
  // A transaction is under way, or its replies are still being taken away.
  bool in_use() const { return channel_.in_use(); }
  serial::HostChannel& channel() { return channel_; }

 private:
  friend class Client;
  void enrol(Client* c) { clients_.push_back(c); }
  void leave(Client* c);
  void check_owner();

  serial::HostChannel& channel_;
  std::vector<Client*> clients_;
  const Client* speaker_ = nullptr;   // whose transaction is under way
  const Client* owner_ = nullptr;     // as last told
  std::function<void(const Client*)> changed_;
};

}  // namespace control
