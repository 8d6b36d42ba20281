// tdsview's entry point: builds the stand-in PC that the command line asks for (serial
// device or simulated instrument, window or headless, key script) and runs the viewer on it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/core.h"
#include "host/record_export.h"
#include "host/line_recorder.h"
#include "host/reply_watch.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "host/activity_title.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "host/key_script.h"
#include "pc/machine.h"
#include "host/options.h"
#include "host/sdl_window.h"
#include "host/sim_backend.h"
#include "host/tty_backend.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"
#include "sim/scenario_files.h"

namespace {

constexpr int kExitCannotWrite = 73;   // a file asked for could not be written
constexpr size_t kMessageCut = 64;   // a message line shows the first 64 characters of a text

// " Can't open /dev/serial/by-id/usb-...-port0: Permission denied" is longer than a message
// line takes, and the cut would fall on the reason. Long device paths lose their beginning
// instead ("..." in front of the rest), so that the reason always shows.
std::string fit_device_text(const std::string& text) {
  if (text.size() <= kMessageCut) return text;
  size_t path = text.find('/');
  size_t reason = text.rfind(": ");
  if (path == std::string::npos || reason == std::string::npos || reason <= path)
    return text;
  size_t excess = text.size() - kMessageCut + 3;   // 3 for the "..."
  if (reason - path <= excess) return text;
  return text.substr(0, path) + "..." + text.substr(path + excess);
}

// A serial device that cannot be opened or is lost shows on message line 0.
void report_line_failure(const std::string& text) {
  disp_msg0c(fit_device_text(text).c_str(), ErrColor);
}

// The far end of the serial line: the device named on the command line, or the simulated
// instrument in this process.
struct SerialLine {
  std::unique_ptr<sim::Instrument> instrument;
  std::unique_ptr<pc::SerialBackend> backend;
};

SerialLine make_line(const pc::Options& opt) {
  SerialLine line;
  if (!opt.sim) {
    line.backend = std::make_unique<pc::TtyBackend>(opt.port);
    return line;
  }
  sim::Scenario scenario;
  if (!opt.scenario.empty()) scenario = sim::load_scenario(opt.scenario);
  if (!opt.open_path.empty()) sim::apply_saved_read(scenario, opt.open_path);
  line.instrument = std::make_unique<sim::Instrument>(scenario);
  line.backend = std::make_unique<pc::SimBackend>(*line.instrument);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  pc::ParsedCommandLine cl = pc::parse_options(argc, argv, std::getenv("TDSVIEW_PORT"));
  if (!cl.run) {
    std::fputs(cl.out.c_str(), stdout);
    std::fputs(cl.err.c_str(), stderr);
    return cl.exit_code;
  }
  const pc::Options& opt = cl.options;

  pc::RealClock clock;
  auto screen = std::make_unique<pc::Framebuffer>();
  pc::Machine machine(clock, *screen);
  machine.set_timer_rest(true);

  SerialLine line;
  try {
    line = make_line(opt);
  } catch (const sim::ScenarioError& e) {
    std::fprintf(stderr, "tdsview: %s\n", e.what());
    return pc::kExitUsage;
  }
  // The line's traffic tells the window title what the program is doing.
  pc::ActivityTitle activity;
  pc::SerialTap tap(*line.backend, activity);
  pc::ReplyWatch replies;
  tap.add_observer(&replies);
  std::unique_ptr<pc::LineRecorder> recorder;
  if (!opt.record_file.empty()) {
    recorder = std::make_unique<pc::LineRecorder>(opt.record_file);
    if (!recorder->ok()) {
      std::fprintf(stderr, "tdsview: cannot record: %s\n", recorder->why().c_str());
      return kExitCannotWrite;
    }
    tap.add_observer(recorder.get());
  }
  pc::Uart8250 uart(clock, tap, report_line_failure,
                    [&machine] { machine.note_serial_activity(); });
  machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);

  pc::KeyScript script(opt.keys);
  if (opt.has_keys) machine.add_poll_hook(&script);
  std::unique_ptr<pc::SdlWindow> window;
  if (!opt.headless) {
    window = std::make_unique<pc::SdlWindow>(opt.scale);
    window->hold_keys_while([&script] { return !script.finished(); });
    machine.set_screen_host(window.get());
    machine.add_poll_hook(window.get());
  }
  std::unique_ptr<pc::TitlePresenter> title;
  if (window) {
    title = std::make_unique<pc::TitlePresenter>(
        activity, [w = window.get()](const std::string& t) { w->set_title(t); });
    machine.add_poll_hook(title.get());
  }
  if (!opt.save_dir.empty())
    export_enable(opt.save_dir, [&activity](const std::string& png) { activity.on_saved(png); });
  export_observe(&replies, [&activity](const std::string& note) {
    std::fprintf(stderr, "tdsview: %s\n", note.c_str());
    activity.on_note(note);
  });

  pc::ScopedPlatform installed(machine);
  SetupLinkAtStart = opt.setup_link;
  return tdsview_main();
}
