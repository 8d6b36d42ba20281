// The viewer's side of the instrument's own waveforms: what B, the read: and send: tokens
// and --send-ref ask, through the engine's client at the program's key wait. A waveform that
// came whole goes into the views' reference traces with its own scaling and its origin, and
// is saved into F12's folder as a file of a read's set (host/own_waveform_files.h); one that
// did not is said, and takes the place of the one shown before by its name, so that nothing
// old is shown as the instrument's. A saved read sent to a memory is built from the saved
// record's own scaling and read back; whether the memory holds it is said.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/own_waveforms.h"
#include "ui/views.h"

namespace host {

class OwnWaveformReads {
 public:
  struct Hooks {
    std::function<bool()> ready;                        // the program is in its command loop
    std::function<ui::Views*()> views;
    std::function<std::string()> save_dir;              // F12's folder now
    std::function<std::string()> last_saved;            // the last read saved in this run
                                                        // (its PNG, or any of its files)
    std::function<void(const std::string&)> say;        // stderr and the strip
    std::function<void(const std::string&)> not_written;   // "path: reason"
    // The instrument as it named itself (unknown until it has), for the files.
    std::function<records::InstrumentIdentity()> identity;
  };
  OwnWaveformReads(control::Engine& engine, Hooks hooks);

  bool read(const std::vector<control::OwnSource>& sources, std::string* why);
  // `path` a saved read (its stamp or a channel's file; that channel, else its first); empty:
  // the last one saved in this run.
  bool send(const std::string& path, control::OwnSource ref, std::string* why);
  bool busy() const { return client_.busy(); }
  // Sends that failed to be stored as sent, so far.
  unsigned failed_sends() const { return failed_sends_; }
  control::OwnWaveforms& client() { return client_; }

 private:
  void took(const control::OwnWaveform& w);

  Hooks hooks_;
  control::OwnWaveforms client_;
  unsigned failed_sends_ = 0;
};

}  // namespace host
