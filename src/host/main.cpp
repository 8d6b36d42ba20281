// tdsview's entry point: builds the stand-in PC that the command line asks for (serial
// device or simulated instrument, window or headless, key script) and runs the viewer on it.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "host/png_writer.h"
#include "host/read_ends.h"
#include "host/record_export.h"
#include "host/record_files.h"
#include "line/line_recorder.h"
#include "host/reply_watch.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "export/file_names.h"
#include "ui/activity_title.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "host/key_script.h"
#include "ui/live_session.h"
#include "host/stop_signals.h"
#include "pc/machine.h"
#include "host/open_read.h"
#include "host/options.h"
#include "line/remote_backend.h"
#include "host/run_end.h"
#include "ui/sdl_window.h"
#include "host/sim_backend.h"
#include "line/tty_backend.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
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

// A serial device that cannot be opened or is lost shows on message line 0, and on stderr
// for a script (the next redraw clears the line).
void report_line_failure(const std::string& text) {
  disp_msg0c(fit_device_text(text).c_str(), ErrColor);
  std::fprintf(stderr, "tdsview:%s\n", text.c_str());
}

// The far end of the serial line: the device named on the command line, or the simulated
// instrument in this process.
struct SerialLine {
  std::unique_ptr<sim::Instrument> instrument;
  std::unique_ptr<pc::SerialBackend> backend;
};

SerialLine make_line(const host::Options& opt) {
  SerialLine line;
  if (!opt.sim) {
    serial::RemoteAddress remote;
    std::string why;   // options checked the address already
    if (serial::is_remote_port(opt.port) && serial::parse_remote_address(opt.port, &remote, &why)) {
      // A server that goes away must give a lost line, not end the program.
      signal(SIGPIPE, SIG_IGN);
      line.backend = std::make_unique<serial::RemoteBackend>(opt.port, remote);
    } else {
      line.backend = std::make_unique<serial::TtyBackend>(opt.port);
    }
    return line;
  }
  sim::Scenario scenario;
  if (!opt.scenario.empty()) scenario = sim::load_scenario(opt.scenario);
  if (!opt.open_path.empty()) host::apply_opened_read(scenario, opt.open_path);
  line.instrument = std::make_unique<sim::Instrument>(scenario);
  line.backend = std::make_unique<host::SimBackend>(*line.instrument);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  host::ParsedCommandLine cl = host::parse_options(argc, argv, std::getenv("TDSVIEW_PORT"));
  if (!cl.run) {
    std::fputs(cl.out.c_str(), stdout);
    std::fputs(cl.err.c_str(), stderr);
    return cl.exit_code;
  }
  const host::Options& opt = cl.options;

  pc::RealClock clock;
  auto screen = std::make_unique<pc::Framebuffer>();
  pc::Machine machine(clock, *screen);
  machine.set_timer_rest(true);

  SerialLine line;
  try {
    line = make_line(opt);
  } catch (const sim::ScenarioError& e) {
    std::fprintf(stderr, "tdsview: %s\n", e.what());
    return host::kExitUsage;
  }
  // The line's traffic tells the window title what the program is doing.
  ui::ActivityTitle activity;
  ui::SerialTap tap(*line.backend, activity);
  host::ReplyWatch replies;
  tap.add_observer(&replies);
  std::unique_ptr<serial::LineRecorder> recorder;
  if (!opt.record_file.empty()) {
    recorder = std::make_unique<serial::LineRecorder>(opt.record_file);
    if (!recorder->ok()) {
      std::fprintf(stderr, "tdsview: cannot record: %s\n", recorder->why().c_str());
      return kExitCannotWrite;
    }
    tap.add_observer(recorder.get());
  }
  std::unique_ptr<ui::LiveSession> session;
  pc::Uart8250 uart(clock, tap,
                    [&session](const std::string& text) {
                      report_line_failure(text);
                      if (session) session->on_line_failure(text);
                    },
                    [&machine] { machine.note_serial_activity(); });
  machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);

  // The end of every read, told to the save and to the session.
  host::ReadEnds read_ends;
  // Files not written show on line 0 and stderr, and in the exit code at the end.
  host::WriteFailures unwritten;
  const auto note_record = [&activity](const std::string& note) {
    std::fprintf(stderr, "tdsview: %s\n", note.c_str());
    activity.on_note(note);
  };
  // The files of a save; the view is the session's picture once it shows the read.
  host::SaveSet save_set;
  save_set.formats = opt.save_formats;
  save_set.view = [&session](uint16_t channels, const std::string& path, std::string* why) {
    if (!session) {
      *why = path + ": no view of the window yet";
      return false;
    }
    session->show_read(channels);
    return session->write_view(path, why);
  };
  std::unique_ptr<host::SaveAfterRead> save;
  if (!opt.save_dir.empty()) {
    save = std::make_unique<host::SaveAfterRead>(
        opt.save_dir, &replies,
        [&activity, &session](const std::string& png) {
          activity.on_saved(png);
          if (session) session->on_saved(png);
        },
        [&unwritten](const std::string& why) { unwritten.note(why); }, note_record, save_set);
    read_ends.add(host::ReadEnds::Stage::kSave, [&save](uint16_t c) { save->after_read(c); });
  }
  const std::string port_label = opt.sim ? "simulated TDS2024" : opt.port;
  host::KeyScript script(opt.keys, [&unwritten](const std::string& why) {
    host::show_save_error(why);
    unwritten.note(why);
  });
  if (opt.has_keys) machine.add_poll_hook(&script);
  // After the script: its keys come before the host's continuous reads.
  ui::SessionFiles files;
  files.record = [&replies](uint16_t ch) {
    return host::channel_snapshot(ch, records::Stamp{}, &replies);
  };
  files.save_now = [&](uint16_t channels, std::string* png, std::string* why) {
    std::tm now{};
    int ms = 0;
    host::local_time_now(&now, &ms);
    std::vector<std::string> notes;
    if (!host::save_records(host::save_now_dir(opt.save_dir, std::getenv("HOME")), channels,
                            records::stamp_from_tm(now, ms), png, why, &replies, &notes,
                            save_set))
      return false;
    for (const std::string& n : notes) note_record(n);
    return true;
  };
  files.write_picture = [](const uint8_t* rgb, int width, int height, const std::string& path,
                           std::string* why) {
    return host::write_png_rgb(rgb, width, height, path, why);
  };
  session = std::make_unique<ui::LiveSession>(machine, port_label, activity, std::move(files));
  read_ends.add(host::ReadEnds::Stage::kFollow, [&session](uint16_t c) { session->on_read(c); });
  script.set_host(session.get());
  std::unique_ptr<host::StopSignals> stop;
  if (opt.repeat) {
    stop = std::make_unique<host::StopSignals>();
    session->continuous().watch_stop(stop->flag());
    session->continuous().set_limit(opt.repeat_reads);
    session->continuous().set_on(true);
  }
  // A headless run ends when its script has run out; a --repeat run ends by its count or a
  // signal instead.
  host::ScriptRunOut run_out(script, activity);
  if (opt.headless && !opt.repeat) machine.add_poll_hook(&run_out);
  std::unique_ptr<ui::SdlWindow> window;
  if (!opt.headless) {
    window = std::make_unique<ui::SdlWindow>(opt.scale);
    window->hold_keys_while([&script] { return !script.finished(); });
    session->attach(*window);
    machine.set_screen_host(window.get());
    machine.add_poll_hook(window.get());
  }
  std::unique_ptr<ui::TitlePresenter> title;
  if (window) {
    title = std::make_unique<ui::TitlePresenter>(
        activity, [w = window.get()](const std::string& t) { w->set_title(t); });
    machine.add_poll_hook(title.get());
  }

  // Every way the program ends: a file the run could not write makes a clean end 73;
  // giving up on the instrument says on stderr what the line last reported.
  const auto final_code = [&](int code) {
    if (code == 2)
      std::fprintf(stderr, "%s\n",
                   ui::no_instrument_text(opt.port, session->last_line_failure()).c_str());
    if (code == 0 && script.picture_failed()) code = kExitCannotWrite;
    return unwritten.exit_code(code);
  };
  machine.set_exit_handler([&final_code](int code) { std::exit(final_code(code)); });

  pc::ScopedPlatform installed(machine);
  SetupLinkAtStart = opt.setup_link;
  return final_code(tdsview_main());
}
