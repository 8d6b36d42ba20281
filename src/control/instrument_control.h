// What the person asks of the instrument itself: run and stop, a single sequence, each
// setting of the control panel, a forced trigger, autoset. Each request is one transaction
// at the program's key wait, through the engine at Precedence::Asked, with the key at the
// front held meanwhile: the set command, then every setting read back with the event status
// register, and the events' texts when it reports an error. What the panel and the strip show
// is what the instrument reported, never what was asked. While a single sequence runs, its
// state is asked again now and then until it has ended. Nothing is sent until the person
// asks, and never in --free-run (the viewer does not build it then).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "control/commands.h"
#include "control/engine.h"
#include "pc/machine.h"

namespace control {

// The instrument's settings as it last reported them; what it did not report stays empty.
struct ChannelSettings {
  std::optional<double> scale;       // volts per division at the probe tip
  std::optional<double> position;    // divisions
  std::optional<double> probe;
  std::string coupling;              // "DC", "AC", "GND"
  std::optional<bool> bandwidth;
  std::optional<bool> invert;
};
struct InstrumentSettings {
  std::array<ChannelSettings, 4> channel;
  std::optional<double> time_base;
  std::optional<double> horizontal_position;
  std::optional<double> trigger_level;
  std::string trigger_source;        // "CH1" .. "LINE"
  std::string trigger_slope;         // "RISE", "FALL"
  std::string trigger_mode;          // "AUTO", "NORMAL"
  std::string trigger_state;         // "SAVE", "READY", "ARMED", "TRIGGER", "AUTO", "SCAN"
  std::string acquire_mode;          // "SAMPLE", "PEAKDETECT", "AVERAGE"
  std::optional<unsigned> numavg;
  std::optional<bool> running;
  std::optional<bool> single;        // stop after one sequence
};

// The fields of an answer to the panel's queries (long headers, a part without a leading
// colon under the path of the last one with it) taken into `s`; a bare number is the event
// status register (`esr`). False when the text holds none of them.
bool parse_settings_answer(std::string_view text, InstrumentSettings* s,
                           std::optional<unsigned>* esr = nullptr);
// The events of an answer to ALLEv? as one text: "222 Data out of range; 224 ...";
// "" when the queue was empty.
std::string events_text(std::string_view answer);

// What the strip says of the acquisition, as the instrument reported it: "running",
// "stopped", "waiting for a trigger", with ", single" while a single sequence runs; "" unknown.
std::string run_state_text(const InstrumentSettings& s);
// The argument that moves `setting` `step` steps from what the instrument reported (the
// instrument's own steps; beyond its range too, which the instrument then refuses); nothing
// while the setting is unknown.
std::optional<std::string> stepped_argument(const InstrumentSettings& s, Setting setting,
                                            int channel, int step);
// The setting as the panel shows it ("500mV", "2.5us", "DC", "on"); "?" unknown.
std::string setting_text(const InstrumentSettings& s, Setting setting, int channel);

class InstrumentControl final : public pc::PollHook {
 public:
  // How long an answer may take once its query has gone out.
  static constexpr uint64_t kAnswerNs = 2'000'000'000;
  // How often a single sequence under way is asked whether it has ended.
  static constexpr uint64_t kWatchNs = 500'000'000;

  struct Hooks {
    std::function<bool()> ready;   // the program is in its command loop
    // No acquisition stopped for a read waits to run again: run/stop and single wait for
    // it (the hold would undo them), the settings do not.
    std::function<bool()> acquisition_free;
    std::function<void()> changed;   // what the panel or the strip shows may have changed
    std::function<void(const std::string&)> error;   // the instrument's own error, said
  };
  InstrumentControl(Engine& engine, Hooks hooks);

  void run_stop();   // stop it when it runs, else run until stopped
  void single();
  void force_trigger();
  void autoset();
  void refresh();    // every setting read again
  void step(Setting s, int channel, int step);

  // A request is under way, or waits for a line that the program may lend it now (not the
  // watch of a single sequence).
  bool busy() const;
  const InstrumentSettings& settings() const { return settings_; }
  // The run state as the strip and the panel say it: run_state_text, or "held for the reads"
  // when it was read back stopped while the hold held the acquisition for a read.
  std::string state_text() const;
  bool known() const { return known_; }
  // A change was taken since the program's last read: its picture is from before it.
  bool picture_old() const { return picture_old_; }
  void on_read();
  // The last error of the instrument's, or a request it did not answer; "" after a request
  // without one.
  const std::string& last_error() const { return error_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;

 private:
  enum class Kind { Toggle, Send, Refresh, Watch };
  struct Request {
    // A constructor of its own: clang cannot take the members' initialisers of a nested
    // class before the end of the class that holds it.
    explicit Request(Kind k, std::string l = {}, bool changes = false)
        : kind(k), line(std::move(l)), changes_picture(changes) {}
    Kind kind;
    std::string line;    // the set command, for Send; empty for a step
    bool changes_picture = false;
    // A step of a setting, its argument made from what the instrument reported last when
    // its turn comes (so that steps asked in a row add up).
    Setting setting = Setting::Scale;
    int channel = 0;
    int by = 0;
    bool run_state = false;   // run/stop or single
  };
  // The request at the front may begin now, as far as the program and the hold go.
  bool front_may_go() const;
  enum class Step { Idle, RunState, ReadBack, Events, GiveBack };

  void push(Request r);
  void begin(uint64_t now);
  void read_back(uint64_t now);
  void finish(uint64_t now, uint64_t quiet_ns);
  void say_error(const std::string& text);
  void changed() {
    if (hooks_.changed) hooks_.changed();
  }

  Client client_;
  Hooks hooks_;
  std::deque<Request> queue_;
  Request current_{Kind::Refresh};
  Step step_ = Step::Idle;
  bool watching_ = false;
  uint64_t watch_at_ = 0;        // 0: no watch due
  InstrumentSettings settings_;
  bool known_ = false;
  bool read_held_ = false;       // the last read-back came while the hold held the acquisition
  bool picture_old_ = false;
  std::string error_;
};

}  // namespace control
