// The window title as a display of what the program is doing, worked out from the serial
// traffic as the decoder tells it: "detecting the instrument..." from a break until the
// instrument's "DCL", "reading CH2: 37%" from "DAT:SOU CH2" and "CURV?" until the 2514 bytes
// of the block are in, "saved <file>" after a save, otherwise the instrument's name (or the
// saved read's that the viewer shows again).
// TitlePresenter puts the result in the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "control/traffic_decoder.h"
#include "pc/machine.h"

namespace ui {

class ActivityTitle final : public control::TrafficDecoder::Listener {
 public:
  static constexpr size_t kBlockBytes = control::TrafficDecoder::kBlockBytes;

  // Listens to `traffic` from now on. `program` starts every title: "tdsview", "tdsview -
  // reading CH2: 37%". The titles keep to ASCII: SDL cannot put other characters in an X
  // window's title under the C locale.
  explicit ActivityTitle(control::TrafficDecoder& traffic, std::string program = "tdsview");
  ActivityTitle(const ActivityTitle&) = delete;
  ActivityTitle& operator=(const ActivityTitle&) = delete;

  static constexpr const char* kInstrument = "TDS2024";
  // What the title names once the instrument has answered and nothing else is under way:
  // the instrument (kInstrument), or the saved read that the simulated instrument serves
  // ("saved read 20261220-054144-226, read 2026-12-20 05:41:44.226").
  void set_shown(const std::string& name);

  void on_saved(const std::string& path);   // the files of a read were saved; the screen's
  // What the saved records have wrong ("CH2 damaged: ..."), shown with the next "saved".
  void on_note(const std::string& text);
  // The line could not be had or was lost: `why` as the message line shows it, a leading
  // blank included (" Lost rfc2217://lab:2217: closed by the server").
  void on_line_failure(const std::string& why);
  // The program gave up its tries and waits at the Retry/Abort prompt; `why` says what the
  // line brought ("nothing came back"). The next break starts detecting again.
  void on_not_found(const std::string& why);

  std::string title() const;
  // What the title shows after the program's name ("reading CH2: 37%"); empty when idle.
  std::string doing() const;
  // "reading CH2: 37%" while a block comes in; empty otherwise.
  std::string reading_text() const;
  // The last command line sent to the instrument, without its line end.
  const std::string& last_command() const { return traffic_.last_command(); }
  // The title has changed since take_title last gave it.
  bool changed() const { return generation_ != taken_; }
  std::string take_title();

  // The same inference for the status strip.
  bool found() const { return found_; }                  // the instrument has answered
  bool detecting() const { return activity_ == Activity::Detecting; }
  bool not_found() const { return activity_ == Activity::NotFound; }
  const std::string& not_found_why() const { return not_found_; }
  unsigned reading_channel() const { return activity_ == Activity::Reading ? reading_ : 0; }
  unsigned percent() const;                              // of the block coming in
  uint64_t generation() const { return generation_; }    // grows with every change
  // Grows with every change but a block's progress (a percent more of it come).
  uint64_t state_generation() const { return generation_ - progress_steps_; }

  // control::TrafficDecoder::Listener
  void break_started() override;
  void instrument_answered() override;
  void command_sent(const std::string& line) override;
  void block_started(unsigned channel) override;
  void block_byte(unsigned channel, size_t index, uint8_t byte) override;

 private:
  enum class Activity { Idle, Detecting, Reading, Saved, LineFailed, NotFound };
  void become(Activity a);

  const control::TrafficDecoder& traffic_;
  std::string program_;
  std::string shown_;          // the instrument's name, or the saved read's
  Activity activity_ = Activity::Idle;
  bool found_ = false;         // the instrument has answered a break
  unsigned reading_ = 0;       // channel whose block is coming in
  std::string saved_;          // name of the file last saved
  std::string note_;           // what was wrong with the records saved with it
  std::string failure_;        // what the line's last failure said
  std::string not_found_;      // what the detection saw when it gave up
  uint64_t generation_ = 1;
  uint64_t progress_steps_ = 0;   // of generation_
  uint64_t taken_ = 0;
};

// Puts the title in the window whenever it has changed, at most once per interval (ten
// times a second by default), from the machine's polls.
class TitlePresenter final : public pc::PollHook {
 public:
  using Show = std::function<void(const std::string& title)>;
  TitlePresenter(ActivityTitle& title, Show show,
                 std::chrono::nanoseconds interval = std::chrono::milliseconds(100));

  void poll(pc::Machine& m, bool waiting_for_key) override;
  // A changed title is due when the interval since the last one has passed.
  uint64_t poll_again_ns(pc::Machine& m, uint64_t now_ns) override;
  // The same for a given time; what poll calls.
  void update(uint64_t now_ns);

 private:
  ActivityTitle& title_;
  Show show_;
  uint64_t interval_ns_;
  bool shown_once_ = false;
  uint64_t last_shown_ns_ = 0;
};

}  // namespace ui
