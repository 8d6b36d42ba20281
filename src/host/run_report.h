// What a run brought about, told to the user once and alike: the only place where a file
// saved or not written, a serial line that failed or was lost, and what the saved records
// have wrong become stderr lines, message line 0, the status strip, the window title and
// the exit code. The parts of the program tell it what happened; it knows where each
// outcome shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/exit_codes.h"

namespace pc {
class Machine;
}
namespace ui {
class ActivityTitle;
class LiveSession;
}  // namespace ui

namespace host {

using base::kExitReadFailed;
using base::kExitUnwritten;

// The text " Save error: <why>" as message line 0 shows it: at most `width` characters,
// the path shortened at its front ("...") when the whole does not fit.
std::string save_error_text(const std::string& why, size_t width);

class RunReport {
 public:
  // Where stderr lines go (each with its line end); by default to stderr.
  using Lines = std::function<void(const std::string& line)>;
  explicit RunReport(std::string port, Lines err = {});

  // The parts that show outcomes, once they exist; each may stay missing.
  void show_in(ui::ActivityTitle* title, ui::LiveSession* session);
  // Attempts at a line that cannot be had are told apart by the keys the program took
  // between them (a detection retry asks for one): the same failure again in the same
  // attempt (the first touch of the port, then the break right after it) is told once.
  void count_attempts_by(const pc::Machine* machine) { machine_ = machine; }

  // The files of a read were saved; the screen's PNG.
  void saved(const std::string& png);
  // A file asked for could not be written: "path: reason".
  void not_written(const std::string& why);
  // The serial line could not be opened or was lost, as the line says it, a leading blank
  // included (" Can't open /dev/ttyUSB0: Permission denied").
  void line_failed(const std::string& text);
  // A record was saved that is not whole ("CH2 damaged: ...").
  void note(const std::string& text);
  // What the reads wait for, and that they go on again (a stopped instrument): stderr and
  // the strip's note.
  void say(const std::string& text);
  // The instrument's own error after what the person asked of it ("instrument: 222 Data
  // out of range"): stderr, message line 0 and the strip's note.
  void instrument_error(const std::string& text);
  // Something the person asked of the instrument did not come about ("hardcopy refused:
  // ..."): stderr and the strip's note, as an error.
  void refused(const std::string& text);
  // The line does something other than asked ("/dev/ttyUSB0 does not take parity mark").
  void line_refused(const std::string& text);

  // The program gave up its tries at finding the instrument and waits at the Retry/Abort
  // prompt: `brief` for the title and the strip's line, `full` for stderr and the strip's
  // note (what the line brought and what to try).
  void not_found(const std::string& brief, const std::string& full);
  // The far end changed (a port chosen in the window): what follows is of it.
  void set_port(std::string port) {
    port_ = std::move(port);
    line_failure_told_ = not_found_told_ = false;
  }
  // The instrument did not answer the acquisition queries (the acquisition hold): said once;
  // the strip says it from the hold's own text.
  void acquisition_unanswered(const std::string& text);

  bool any_unwritten() const { return unwritten_ != 0; }
  // A read failed its limits or its mask; with `ends_run`, a clean end says so by its code.
  void read_failed() { ++failed_reads_; }
  void end_failed_reads_with_code(bool ends_run) { failed_reads_end_ = ends_run; }
  // The code the run ends with, given the program's own: a clean end after a file not
  // written is 73, after a failed read (when asked) 4; giving up on the instrument (2) without a line failure told says that
  // nothing answered on the port.
  int end(int code);

 private:
  void err(const std::string& text);

  std::string port_;
  Lines err_;
  ui::ActivityTitle* title_ = nullptr;
  ui::LiveSession* session_ = nullptr;
  const pc::Machine* machine_ = nullptr;
  unsigned unwritten_ = 0;
  unsigned failed_reads_ = 0;
  bool failed_reads_end_ = false;
  bool line_failure_told_ = false;
  bool not_found_told_ = false;
  std::string last_failure_;      // the line failure last said on stderr
  uint64_t failure_keys_ = 0;     // keys the program had taken then
};

}  // namespace host
