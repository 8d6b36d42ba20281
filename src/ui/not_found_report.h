// Telling why the instrument was not found, once the program has given up its tries and
// waits at the Retry/Abort prompt: what the line brought (DetectionWitness) and what to try,
// told once for each prompt to whoever shows it (the run report). A line that could not be
// opened has said so already and is left to that.
#pragma once

#include <functional>
#include <string>

#include "pc/machine.h"
#include "ui/activity_title.h"
#include "ui/detection_witness.h"

namespace ui {

class NotFoundReport final : public pc::PollHook {
 public:
  NotFoundReport(const ActivityTitle& activity, const DetectionWitness& witness,
                 std::string port, PortKind kind)
      : activity_(activity), witness_(witness), port_(std::move(port)), kind_(kind) {}

  void tell_by(std::function<void(const Explanation&)> tell) { tell_ = std::move(tell); }
  // Called when the instrument answers after a prompt was told (what was said is past).
  void on_found(std::function<void()> f) { found_ = std::move(f); }
  // Called at each prompt after the telling (the port chooser is offered there).
  void on_prompt(std::function<void()> f) { prompt_ = std::move(f); }
  // The far end changed (a port chosen): what is said from now on names it.
  void set_port(std::string port, PortKind kind) {
    port_ = std::move(port);
    kind_ = kind;
  }
  // The line failed to open or was lost: that report stands instead.
  void set_line_failed(bool failed) { line_failed_ = failed; }
  bool line_failed() const { return line_failed_; }
  // What the line brought at the last prompt, as told.
  Explanation explanation() const { return explain_not_found(port_, kind_, witness_.seen()); }
  const DetectionSeen& seen() const { return witness_.seen(); }
  PortKind kind() const { return kind_; }

  void poll(pc::Machine& m, bool waiting_for_key) override;
  // It acts only at the program's own wait at the prompt.
  uint64_t poll_again_ns(pc::Machine&, uint64_t) override { return kNoDeadline; }
  // The program gives up: told now unless this prompt has been.
  void report_now();

 private:
  const ActivityTitle& activity_;
  const DetectionWitness& witness_;
  std::string port_;
  PortKind kind_;
  std::function<void(const Explanation&)> tell_;
  std::function<void()> prompt_, found_;
  bool line_failed_ = false;
  bool said_ = false;        // something was told and the instrument has not answered since
  bool at_prompt_ = false;   // the prompt the program waits at has been seen
  bool told_ = false;        // and told
};

}  // namespace ui
