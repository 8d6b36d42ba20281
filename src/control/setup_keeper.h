// The instrument's whole setup kept with the reads and put back on the instrument, at the
// program's key wait, through the engine (what the person asks of the instrument itself):
//
//  - Before each read that may be saved: at the read's key wait, the read key held and SET?
//    asked before the acquisition hold stops the instrument for the read (it is polled before
//    the hold, and of a higher precedence). Nothing but the hold's query and stop goes out
//    between the two, so the setup is the one of the acquisition the read shows, with the run
//    state and stop-after as the person has them, not as the hold sets them for the read. An
//    instrument that does not answer SET? but answers the reads after it, twice in a row, is
//    asked no more in the run (said once); a silence of the whole line is no such instrument. A read whose
//    setup did not come goes without it. Polled after the hold, a key it gives back would reach the program
//    before the hold saw it.
//  - A restore (a checked SetupText): the status cleared, the settings sent (the viewer's own
//    ones left out), the errors asked (*ESR?, ALLEv?), the setup read back with SET? and what
//    differs said; then, if asked, a read ('0', every channel shown).
//  - *SAV n and *RCL n, with the errors the instrument gives.
// While a restore or a memory waits, it keeps the line: the hold and the reads wait for it.
// No reply reaches the system's receive buffer: everything goes through the host channel.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "control/engine.h"
#include "control/setup_text.h"
#include "pc/machine.h"

namespace control {

// What an *ESR?;:ALLEV? answer says: the status register and each event as "222 Data out of
// range"; false for an answer that is none.
struct EventAnswer {
  unsigned status = 0;
  std::vector<std::string> events;
};
bool parse_event_answer(const std::string& line, EventAnswer* out);

class SetupKeeper final : public pc::PollHook {
 public:
  // How long a whole setup may take from its query on (a few kB at the line's rate), and
  // how long the events' answer.
  static constexpr uint64_t kSetupAnswerNs = 4'000'000'000;
  static constexpr uint64_t kAnswerNs = 500'000'000;
  // SET? unanswered this many times in a row, each read after it answered: asked no more.
  static constexpr unsigned kMisses = 2;

  struct Hooks {
    std::function<bool()> ready;          // the program is in its command loop
    std::function<bool()> before_reads;   // each read's setup is asked before it
    std::function<bool()> acquisition_held;   // the viewer keeps the acquisition stopped
    // The setup of the read the key at the front starts, as the instrument answered it;
    // "" when it gave none.
    std::function<void(const std::string&)> setup_of_read;
    // What came of a restore, a memory, or a setup not answered (line 0, the strip).
    std::function<void(const std::string&)> say;
    std::function<void()> changed;        // busy() or result() changed
  };
  SetupKeeper(Engine& engine, Hooks hooks);

  // Done at the next key wait, in the order asked. `origin` names the setup ("setup.txt").
  void restore(SetupText setup, std::string origin, bool read_after);
  void save_memory(unsigned memory);
  void recall_memory(unsigned memory);

  // A request waits or is under way.
  bool busy() const { return !requests_.empty() || step_ != Step::Idle; }
  // What came of the last request ("restored from setup.txt: as asked").
  const std::string& result() const { return result_; }
  // The differences of the last restore, one a setting.
  const std::vector<std::string>& differences() const { return differences_; }
  // Setups asked before reads so far, and restores done (tests).
  unsigned read_setups() const { return read_setups_; }
  unsigned restores() const { return restores_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  enum class Kind { Restore, Save, Recall };
  struct Request {
    Kind kind;
    SetupText setup;
    std::string origin;
    unsigned memory = 0;
    bool read_after = false;
  };
  enum class Step { Idle, ReadSetup, Events, Setup, GiveBack };

  void begin_request(pc::Machine& m, uint64_t now);
  void ask_read_setup(pc::Machine& m, uint64_t now);
  void finish(uint64_t now, bool answered);
  // After a SET? that went unanswered: an instrument that answered the read after it does
  // not know SET?, and is asked no more.
  void judge_doubt();
  void events_came(const std::string& line);
  void setup_came(const std::string& line);
  void tell(const std::string& text);
  void changed() {
    if (hooks_.changed) hooks_.changed();
  }

  Client client_;
  Hooks hooks_;
  std::deque<Request> requests_;
  Request doing_{};
  Step step_ = Step::Idle;
  bool read_ = false;            // the step is a read's setup, not a request
  bool gave_up_ = false;         // SET? went unanswered: asked no more before reads
  bool doubt_ = false;           // the last SET? went unanswered on a line that works
  uint64_t received_at_ = 0;     // what the program had received by then
  unsigned misses_ = 0;          // SET? unanswered in a row, the reads after it answered
  uint64_t asked_at_taken_ = UINT64_MAX;   // keys taken when the last read's setup was asked
  std::string errors_;           // what the events' answer said of the request
  std::string result_;
  std::vector<std::string> differences_;
  unsigned read_setups_ = 0;
  unsigned restores_ = 0;
};

}  // namespace control
