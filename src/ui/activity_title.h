// The window title as a display of what the program is doing, worked out from the serial
// traffic alone: "detecting the instrument..." from a break until the instrument's "DCL",
// "reading CH2: 37%" from "DAT:SOU CH2" and "CURV?" until the 2514 bytes of the block are
// in, "saved <file>" after a save, otherwise the instrument's name. SerialTap, put between
// the UART and its back end, calls the on_ hooks; TitlePresenter puts the result in the
// window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "line/line_observer.h"
#include "pc/serial_backend.h"

namespace ui {

class ActivityTitle {
 public:
  static constexpr size_t kBlockBytes = 2514;   // header, 2500 samples, terminator

  // `program` starts every title: "tdsview", "tdsview - reading CH2: 37%". The titles keep
  // to ASCII: SDL cannot put other characters in an X window's title under the C locale.
  explicit ActivityTitle(std::string program = "tdsview");

  void on_break(bool on);            // the line goes into (true) or out of a break
  void on_sent(uint8_t byte);        // a byte goes out to the instrument
  void on_received(uint8_t byte);    // a byte comes in from it
  void on_saved(const std::string& path);   // the files of a read were saved; the screen's
  // What the saved records have wrong ("CH2 damaged: ..."), shown with the next "saved".
  void on_note(const std::string& text);
  // The line could not be had or was lost: `why` as the message line shows it, a leading
  // blank included (" Lost rfc2217://lab:2217: closed by the server").
  void on_line_failure(const std::string& why);

  std::string title() const;
  // What the title shows after the program's name ("reading CH2: 37%"); empty when idle.
  std::string doing() const;
  // The last command line sent to the instrument, without its line end.
  const std::string& last_command() const { return last_command_; }
  // The title has changed since take_title last gave it.
  bool changed() const { return generation_ != taken_; }
  std::string take_title();

  // The same inference for the status strip.
  bool found() const { return found_; }                  // the instrument has answered
  bool detecting() const { return activity_ == Activity::Detecting; }
  unsigned reading_channel() const { return activity_ == Activity::Reading ? reading_ : 0; }
  unsigned percent() const;                              // of the block coming in
  uint64_t generation() const { return generation_; }    // grows with every change

 private:
  enum class Activity { Idle, Detecting, Reading, Saved, LineFailed };
  void become(Activity a);
  void end_of_command_line();

  std::string program_;
  Activity activity_ = Activity::Idle;
  bool found_ = false;         // the instrument has answered a break
  char recent_[3] = {};        // the last three bytes received while detecting
  std::string line_;           // the command line being sent
  std::string last_command_;   // the last one sent whole
  bool line_too_long_ = false;
  unsigned source_ = 0;        // channel of the last "DAT:SOU CHn", 1 to 4; 0 = none
  unsigned reading_ = 0;       // channel whose block is coming in
  size_t received_ = 0;        // bytes of that block so far
  std::string saved_;          // name of the file last saved
  std::string note_;           // what was wrong with the records saved with it
  std::string failure_;        // what the line's last failure said
  uint64_t generation_ = 1;
  uint64_t taken_ = 0;
};

// A serial back end that passes everything to another one and shows the traffic to an
// ActivityTitle on the way: the break, every byte sent and every byte received; and all of
// it, with the settings and modem lines, to its LineObservers.
class SerialTap final : public pc::SerialBackend {
 public:
  SerialTap(pc::SerialBackend& line, ActivityTitle& title) : line_(line), title_(title) {}

  void add_observer(serial::LineObserver* o) { observers_.push_back(o); }

  bool open(std::string* why) override;
  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override;
  void set_modem(bool dtr, bool rts) override;
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool take_failure(std::string* why) override;
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override {
    return line_.arrivals(now_ns, next_ns, last_ns);
  }
  bool can_wait() const override { return line_.can_wait(); }
  bool holds_input() const override { return line_.holds_input(); }
  void wait(uint64_t now_ns, uint64_t until_ns) override { line_.wait(now_ns, until_ns); }

 private:
  pc::SerialBackend& line_;
  ActivityTitle& title_;
  std::vector<serial::LineObserver*> observers_;
  uint64_t last_ns_ = 0;   // the latest time the UART told: settings and modem changes carry none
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
