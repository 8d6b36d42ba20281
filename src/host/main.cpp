// tdsview's entry point: builds the stand-in PC that the command line asks for (serial
// device or simulated instrument, window or headless, key script) and runs the viewer on it.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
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
#include "host/options.h"
#include "host/read_log.h"
#include "host/remembered.h"
#include "host/settings_file.h"
#include "line/port_list.h"
#include "line/remote_backend.h"
#include "line/switchable_line.h"
#include "ui/detection_witness.h"
#include "ui/not_found_report.h"
#include "host/run_end.h"
#include "ui/sdl_window.h"
#include "host/sim_backend.h"
#include "line/tty_backend.h"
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

// A serial device, or a serial server by its address.
std::unique_ptr<pc::SerialBackend> port_backend(const std::string& port) {
  serial::RemoteAddress remote;
  std::string why;   // options checked the address already
  if (serial::is_remote_port(port) && serial::parse_remote_address(port, &remote, &why)) {
    // A server that goes away must give a lost line, not end the program.
    signal(SIGPIPE, SIG_IGN);
    return std::make_unique<serial::RemoteBackend>(port, remote);
  }
  return std::make_unique<serial::TtyBackend>(port);
}

SerialLine make_line(const host::Options& opt) {
  SerialLine line;
  if (!opt.sim) {
    line.backend = port_backend(opt.port);
    return line;
  }
  sim::Scenario scenario;
  if (!opt.scenario.empty()) scenario = sim::load_scenario(opt.scenario);
  if (!opt.open_path.empty()) sim::apply_saved_read(scenario, opt.open_path);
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
  host::Options opt = cl.options;
  // TDSVIEW_DEVICE_ROOT: a folder holding a dev/ and sys/ laid out by a test.
  serial::PortScan device_scan;
  if (const char* root = std::getenv("TDSVIEW_DEVICE_ROOT")) device_scan.root = root;
  if (opt.list_ports) {
    std::fputs(serial::port_list_text(serial::list_ports(device_scan)).c_str(), stdout);
    return 0;
  }
  // What a window remembers between runs; the command line wins.
  std::string settings_file;
  host::Settings remembered;
  if (!opt.headless) {
    settings_file = host::settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    std::vector<std::string> notes;
    if (!settings_file.empty()) remembered = host::read_settings(settings_file, &notes);
    for (const std::string& n : notes) std::fprintf(stderr, "tdsview: %s\n", n.c_str());
    host::apply_remembered(opt, remembered);
  }
  std::optional<std::string> chosen_port;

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
  // The line's traffic tells the window title what the program is doing. Its far end can
  // change when a port is chosen in the window.
  serial::SwitchableLine far_end(std::move(line.backend));
  ui::ActivityTitle activity;
  ui::SerialTap tap(far_end, activity);
  ui::DetectionWitness witness;
  tap.add_observer(&witness);
  std::string port_label = opt.sim ? "simulated TDS2024" : opt.port;
  ui::NotFoundReport not_found(activity, witness, opt.port, ui::port_kind(opt.port, opt.sim));
  machine.add_poll_hook(&not_found);
  std::string open_failure;   // the line's first failure to open, for the port chooser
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
                    [&](const std::string& text) {
                      report_line_failure(text);
                      not_found.set_line_failed(true);
                      if (open_failure.empty() && text.rfind(" Can't open ", 0) == 0)
                        open_failure = text;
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
  // The logger's line per read (--repeat), on stdout.
  std::unique_ptr<host::ReadLog> read_log;
  if (opt.repeat) read_log = std::make_unique<host::ReadLog>(stdout, !opt.save_dir.empty());
  std::unique_ptr<host::SaveAfterRead> save;
  if (!opt.save_dir.empty()) {
    save = std::make_unique<host::SaveAfterRead>(
        opt.save_dir, &replies,
        [&activity, &session, &read_log](const std::string& png) {
          activity.on_saved(png);
          if (session) session->on_saved(png);
          if (read_log) read_log->on_saved(png);
        },
        [&unwritten, &read_log](const std::string& why) {
          unwritten.note(why);
          if (read_log) read_log->on_failed(why);
        },
        [&note_record, &read_log](const std::string& note) {
          note_record(note);
          if (read_log) read_log->on_note(note);
        });
    read_ends.add(host::ReadEnds::Stage::kSave, [&save](uint16_t c) { save->after_read(c); });
  }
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
    if (!host::save_records(host::save_now_dir_of(opt, remembered, std::getenv("HOME")), channels,
                            records::stamp_from_tm(now, ms), png, why, &replies, &notes))
      return false;
    for (const std::string& n : notes) note_record(n);
    return true;
  };
  files.write_picture = [](const uint8_t* rgb, int width, int height, const std::string& path,
                           std::string* why) {
    return host::write_png_rgb(rgb, width, height, path, why);
  };
  session = std::make_unique<ui::LiveSession>(machine, port_label, activity, std::move(files));
  read_ends.add(host::ReadEnds::Stage::kFollow, [&session, &read_log](uint16_t c) {
    session->on_read(c);
    if (read_log) {
      std::tm now{};
      int ms = 0;
      host::local_time_now(&now, &ms);
      read_log->on_read(c, records::stamp_iso_text(records::stamp_from_tm(now, ms)));
    }
  });
  not_found.set_strip(&session->strip());
  session->continuous().set_interval_ns(opt.interval_ms * 1'000'000ull);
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
  // The port chooser: in a window, when no port was given and the one tried cannot be
  // opened, it comes up at the Retry/Abort prompt; the port taken replaces the far end and
  // the detection tries again on it.
  const bool may_choose = window && !opt.sim && (opt.port_from == host::PortFrom::kDefault ||
                                                 opt.port_from == host::PortFrom::kRemembered);
  std::unique_ptr<sim::Instrument> chosen_instrument;
  if (may_choose) {
    not_found.on_prompt([&] {
      if (!open_failure.empty())
        session->chooser().show(serial::list_ports(device_scan), open_failure.substr(1));
    });
    session->chooser().on_take([&](const ui::PortChooser::Choice& c) {
      if (c.simulated) {
        chosen_instrument = std::make_unique<sim::Instrument>(sim::Scenario{});
        far_end.replace(std::make_unique<host::SimBackend>(*chosen_instrument),
                        "the simulated instrument");
        port_label = "simulated TDS2024";
        not_found.set_port(port_label, ui::PortKind::kSimulated);
      } else {
        far_end.replace(port_backend(c.port), c.port);
        port_label = c.port;
        not_found.set_port(c.port, ui::port_kind(c.port, false));
        chosen_port = c.port;
        std::string why;
        if (!settings_file.empty() &&
            !host::write_settings(settings_file,
                                  host::to_remember(remembered, opt, chosen_port, 0), &why))
          std::fprintf(stderr, "tdsview: cannot remember the port: %s\n", why.c_str());
      }
      open_failure.clear();
      not_found.set_line_failed(false);
      session->on_line_failure("");
      session->strip().set_port(port_label);
      machine.keyboard().press('r');   // at the Retry/Abort prompt: try again, on the new line
    });
  }
  // The colour scheme remembered: C at the first wait in the command loop.
  std::unique_ptr<host::PressWhenReady> colours;
  if (window && remembered.colours == 2) {
    colours = std::make_unique<host::PressWhenReady>(
        'C', [&activity] { return activity.found() && !activity.detecting(); });
    machine.add_poll_hook(colours.get());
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
    if (code == 2 && !session->last_line_failure().empty())
      std::fprintf(stderr, "%s\n",
                   ui::no_instrument_text(port_label, session->last_line_failure()).c_str());
    else if (code == 2)
      not_found.tell_once();
    if (window && !settings_file.empty()) {
      const host::Settings keep = host::to_remember(remembered, opt, chosen_port,
                                                    activity.found() ? int(ColorMode) : 0);
      std::string why;
      if (keep != remembered && !host::write_settings(settings_file, keep, &why))
        std::fprintf(stderr, "tdsview: cannot remember the settings: %s\n", why.c_str());
    }
    if (code == 0 && script.picture_failed()) code = kExitCannotWrite;
    return unwritten.exit_code(code);
  };
  machine.set_exit_handler([&final_code](int code) { std::exit(final_code(code)); });

  pc::ScopedPlatform installed(machine);
  SetupLinkAtStart = opt.setup_link;
  return final_code(tdsview_main());
}
