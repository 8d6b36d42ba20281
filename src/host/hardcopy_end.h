// What becomes of the instrument's screen image (X) once the hardcopy is over: a whole file
// is checked and decoded (ui/hardcopy_view.h), saved as DIR/STAMP-hardcopy.png, a new file
// in the folder the reads are saved in (--save's, else F12's), stamped by when it came, and
// shown in the host view until the next key; a file that is not whole, or that the checks
// refuse, is neither saved nor shown. Either way the run report says what became of it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "control/hardcopy.h"
#include "formats/file_names.h"
#include "host/run_report.h"
#include "ui/live_session.h"

namespace host {

class HardcopyEnd {
 public:
  // `folder`: where the reads are saved now; `stamp`: the time that names the file (a
  // test's own, else the local time now).
  HardcopyEnd(std::function<std::string()> folder, ui::LiveSession& session, RunReport& report,
              std::function<std::optional<records::Stamp>()> stamp = nullptr)
      : folder_(std::move(folder)), session_(session), report_(report), stamp_(std::move(stamp)) {}

  void take(control::Hardcopy::Outcome outcome, const std::string& bytes, const std::string& why);
  // The last file saved ("" when none yet).
  const std::string& saved() const { return saved_; }

 private:
  std::function<std::string()> folder_;
  ui::LiveSession& session_;
  RunReport& report_;
  std::function<std::optional<records::Stamp>()> stamp_;
  std::string saved_;
};

}  // namespace host
