// Saying why the instrument was not found, once the program has given up its tries and
// waits at the Retry/Abort prompt: the title and the strip say what the line brought
// (DetectionWitness) and what to try, stderr has it in full, once for each prompt. A line
// that could not be opened has said so already and is left to that report.
#pragma once

#include <functional>
#include <string>

#include "pc/machine.h"
#include "ui/activity_title.h"
#include "ui/detection_witness.h"
#include "ui/status_strip.h"

namespace ui {

class NotFoundReport final : public pc::PollHook {
 public:
  NotFoundReport(ActivityTitle& activity, const DetectionWitness& witness, std::string port,
                 PortKind kind)
      : activity_(activity), witness_(witness), port_(std::move(port)), kind_(kind) {}

  void set_strip(StatusStrip* strip) { strip_ = strip; }
  // Called at each prompt after the report (the port chooser is offered there).
  void on_prompt(std::function<void()> f) { prompt_ = std::move(f); }
  // The far end changed (a port chosen): what is said from now on names it.
  void set_port(std::string port, PortKind kind) {
    port_ = std::move(port);
    kind_ = kind;
  }
  // The line failed to open or was lost: that report stands instead.
  void set_line_failed(bool failed) { line_failed_ = failed; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  // The full explanation on stderr, unless this prompt has had it (the program gives up).
  void tell_once();

 private:
  void report();

  ActivityTitle& activity_;
  const DetectionWitness& witness_;
  std::string port_;
  PortKind kind_;
  StatusStrip* strip_ = nullptr;
  std::function<void()> prompt_;
  bool line_failed_ = false;
  bool at_prompt_ = false;   // reported for the prompt the program waits at
  bool told_ = false;        // stderr has had it for this prompt
};

}  // namespace ui
