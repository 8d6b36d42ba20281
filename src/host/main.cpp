// tdsview's entry point: builds the stand-in PC that the command line asks for (serial
// device or simulated instrument, window or headless, key script) and runs the viewer on it.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "link/link.h"
#include "export/file_names.h"
#include "host/key_script.h"
#include "host/last_read.h"
#include "host/lost_line.h"
#include "host/opened_read.h"
#include "host/options.h"
#include "host/png_writer.h"
#include "host/open_read.h"
#include "host/read_ends.h"
#include "host/record_export.h"
#include "host/read_log.h"
#include "host/read_logger.h"
#include "host/reference_reads.h"
#include "host/record_files.h"
#include "host/remembered.h"
#include "host/reply_watch.h"
#include "host/run_end.h"
#include "host/run_report.h"
#include "host/settings_file.h"
#include "host/sim_backend.h"
#include "host/stop_signals.h"
#include "line/host_channel.h"
#include "line/line_recorder.h"
#include "line/line_tap.h"
#include "line/port_list.h"
#include "line/remote_backend.h"
#include "line/switchable_line.h"
#include "control/traffic_decoder.h"
#include "line/tty_backend.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "sim/scenario_files.h"
#include "state/viewer_state.h"
#include "control/acquisition_hold.h"
#include "ui/activity_title.h"
#include "ui/detection_witness.h"
#include "ui/instrument_wait.h"
#include "ui/live_session.h"
#include "ui/magnify_target.h"
#include "ui/not_found_report.h"
#include "control/live_zoom.h"
#include "control/read_stop.h"
#include "control/still_reads.h"
#include "ui/sdl_window.h"
#include "ui/text_fit.h"

namespace {

// The far end of the serial line: the device named on the command line, or the simulated
// instrument in this process.
struct SerialLine {
  std::unique_ptr<sim::Instrument> instrument;
  std::unique_ptr<pc::SerialBackend> backend;
  std::vector<sim::SavedChannel> opened;   // the saved read it serves (--open)
  host::OpenedReadFacts opened_facts;       // its time and acquisition, as its files say
  serial::TtyBackend* tty = nullptr;   // the backend, when it is a device
};

// While a connection to a serial server is made, the window takes its events; a key stops
// the attempt.
using KeepWaiting = std::function<bool()>;

// A serial device, or a serial server by its address.
std::unique_ptr<pc::SerialBackend> port_backend(const std::string& port, KeepWaiting keep) {
  serial::RemoteAddress remote;
  std::string why;   // options checked the address already
  if (serial::is_remote_port(port) && serial::parse_remote_address(port, &remote, &why)) {
    // A server that goes away must give a lost line, not end the program.
    signal(SIGPIPE, SIG_IGN);
    auto remote_line = std::make_unique<serial::RemoteBackend>(port, remote);
    remote_line->while_connecting(std::move(keep));
    return remote_line;
  }
  return std::make_unique<serial::TtyBackend>(port);
}

SerialLine make_line(const host::Options& opt, KeepWaiting keep) {
  SerialLine line;
  if (!opt.sim) {
    line.backend = port_backend(opt.port, std::move(keep));
    line.tty = dynamic_cast<serial::TtyBackend*>(line.backend.get());
    return line;
  }
  sim::Scenario scenario;
  if (!opt.scenario.empty()) scenario = sim::load_scenario(opt.scenario);
  if (!opt.open_path.empty()) {
    line.opened = host::load_opened_read(opt.open_path);
    line.opened_facts = host::opened_read_facts(line.opened);
    sim::apply_saved_read(scenario, line.opened);
  }
  line.instrument = std::make_unique<sim::Instrument>(scenario);
  // A read served from its files has no cable to pace it: its characters come at once.
  if (!line.opened.empty()) line.instrument->set_line_pace(sim::Instrument::kMaxLinePace);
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
  host::Chosen chosen;   // what the user chose in the window, remembered for the next run

  pc::RealClock clock;
  auto screen = std::make_unique<pc::Framebuffer>();
  pc::Machine machine(clock, *screen);
  machine.rest_in_fine_waits(kTimerCounts1ms);
  pc::ScopedPlatform installed(machine);   // outcomes may show on the screen from now on

  std::unique_ptr<ui::SdlWindow> window;
  const KeepWaiting keep_waiting = [&window, &machine] {
    if (!window) return true;
    window->poll(machine, false);
    return !machine.keyboard().waiting();
  };
  SerialLine line;
  try {
    line = make_line(opt, keep_waiting);
  } catch (const sim::ScenarioError& e) {
    std::fprintf(stderr, "tdsview: %s\n", e.what());
    return host::kExitUsage;
  }
  std::vector<host::ReferenceRead> references;
  try {
    for (const std::string& path : opt.ref_paths) references.push_back(host::reference_read(path));
  } catch (const sim::ScenarioError& e) {
    std::fprintf(stderr, "tdsview: --ref: %s\n", e.what());
    return host::kExitUsage;
  }
  // The logger's checks of every read (--save-when, --keep-before, --limits, --mask).
  host::LoggerChecks checks;
  {
    std::string why;
    if (!host::load_logger_checks(opt, &checks, &why)) {
      std::fprintf(stderr, "tdsview: %s\n", why.c_str());
      return host::kExitUsage;
    }
  }
  // The strip names what the viewer shows: the port, the simulated instrument, or the saved
  // read it serves (by its stamp, the time it was read).
  std::string port_label = opt.sim ? "simulated TDS2024" : opt.port;
  const host::OpenedReadName opened_name = host::opened_read_name(line.opened);
  if (!line.opened.empty()) port_label = host::strip_label(opened_name);
  // Every outcome of the run is told through the report.
  host::RunReport report(opt.sim ? "the simulated instrument" : opt.port);
  report.count_attempts_by(&machine);
  // The line's traffic, taken apart once, tells the window title and the strip what the
  // program is doing and the saved records what the instrument sent. Its far end can change
  // when a port is chosen in the window.
  // The host's own commands to the instrument (the acquisition hold) go on the line below
  // the tap: the system's traffic above it is unchanged, and no reply of the host's reaches
  // the system's receive buffer.
  serial::SwitchableLine far_end(std::move(line.backend));
  serial::HostChannel channel(far_end);
  serial::LineTap tap(channel);
  // What the line brought while the program looked for the instrument, said at the
  // Retry/Abort prompt.
  ui::DetectionWitness witness;
  tap.add_observer(&witness);
  control::TrafficDecoder traffic;
  tap.add_observer(&traffic);
  ui::ActivityTitle activity(traffic);
  if (!line.opened.empty()) activity.set_shown(host::title_label(opened_name));
  host::ReplyWatch replies(traffic);
  for (const sim::SavedChannel& c : line.opened)
    replies.serve_saved(unsigned(c.channel), host::ReplyWatch::Served{c.points, c.damage});
  std::unique_ptr<serial::LineRecorder> recorder;
  if (!opt.record_file.empty()) {
    std::string why;
    const int fd = host::open_named_file(opt.record_file, &why);
    if (fd < 0) {
      report.not_written(why);
      return report.end(0);
    }
    recorder = std::make_unique<serial::LineRecorder>(fd, opt.record_file);
    if (!recorder->ok()) {
      report.not_written(recorder->why());
      return report.end(0);
    }
    recorder->on_failure([&report](const std::string& why) { report.not_written(why); });
    tap.add_observer(recorder.get());
    channel.add_observer(recorder.get());   // the host's traffic is on the line too
  }
  if (line.tty)
    line.tty->on_refused([&report](const std::string& text) { report.line_refused(text); });
  if (line.tty) line.tty->on_no_parity([&report](const std::string& text) { report.note(text); });
  // What the viewer waits for from the instrument now, the program's waits and the host's.
  ui::InstrumentWait instrument_wait(&channel);
  tap.add_observer(instrument_wait.system_side());
  channel.add_observer(instrument_wait.host_side());
  machine.add_poll_hook(&instrument_wait);
  ui::NotFoundReport not_found(activity, witness, opt.port, ui::port_kind(opt.port, opt.sim));
  not_found.tell_by([&report](const ui::Explanation& e) { report.not_found(e.brief, e.full); });
  machine.add_poll_hook(&not_found);
  std::string line_failure;   // the line's last failure, for line 0 while it is lost
  pc::Uart8250 uart(clock, tap,
                    [&](const std::string& text) {
                      line_failure = text;
                      report.line_failed(text);
                      not_found.set_line_failed(true);
                    },
                    [&machine] { machine.note_serial_activity(); });
  machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);

  // The end of every read, told to the save and to the session.
  host::ReadEnds read_ends;
  // The read as it stood at its end is taken first, before anything else sees it.
  host::LastRead last_read([&replies](uint16_t ch, const records::Stamp& stamp) {
    return host::channel_snapshot(ch, stamp, &replies);
  });
  machine.add_poll_hook(&last_read);
  // A saved read shown again keeps the time it was read: every read of it is that read.
  if (line.opened_facts.read_at) last_read.stamp_every_read(*line.opened_facts.read_at);
  read_ends.add(host::ReadEnds::Stage::kSave,
                [&](uint16_t c) { last_read.read_ended(c, machine.screen()); });
  const auto not_written = [&report](const std::string& why) { report.not_written(why); };
  const auto note = [&report](const std::string& text) { report.note(text); };
  // The views take each read first, so that a save in the spectrum view writes its spectrum.
  ui::LiveSession* views = nullptr;
  read_ends.add(host::ReadEnds::Stage::kSave, [&views](uint16_t c) {
    if (views) views->views_read(c);
  });
  const host::ExtraSaveFiles view_files = [&views] {
    std::vector<std::pair<std::string, std::string>> files;
    if (views)
      if (auto csv = views->views().spectrum_csv())
        files.emplace_back("-spectrum.csv", std::move(*csv));
    return files;
  };
  // The files of a save; the view is the session's picture once it shows the read.
  host::SaveSet save_set;
  save_set.formats = opt.save_formats;
  save_set.extra = view_files;
  // Saved again, it is named and stamped by its own time, and never replaces its own files;
  // without a time in its files there is none to name it by.
  if (!line.opened.empty()) {
    save_set.keep_existing = true;
    if (!line.opened_facts.read_at)
      save_set.refused = "the saved read shown does not say when it was read: no time to name "
                         "its files by";
  }
  save_set.view = [&views](uint16_t channels, const std::string& path, std::string* why) {
    if (!views) {
      *why = path + ": no view of the window yet";
      return false;
    }
    views->show_read(channels);
    return views->write_view(path, why);
  };
  // The logger's line per read (--repeat), on stdout.
  std::unique_ptr<host::ReadLog> read_log;
  if (opt.repeat) read_log = std::make_unique<host::ReadLog>(stdout, !opt.save_dir.empty());
  std::unique_ptr<host::SaveAfterRead> save;
  // Judges every read before its save and says whether it is saved (made with the session).
  std::unique_ptr<host::ReadLogger> logger;
  if (!opt.save_dir.empty()) {
    save = std::make_unique<host::SaveAfterRead>(
        opt.save_dir, &replies,
        [&report, &read_log](const std::string& png) {
          report.saved(png);
          if (read_log) read_log->on_saved(png);
        },
        [&not_written, &read_log](const std::string& why) {
          not_written(why);
          if (read_log) read_log->on_failed(why);
        },
        [&note, &read_log](const std::string& text) {
          note(text);
          if (read_log) read_log->on_note(text);
        },
        &last_read, save_set);
    save->on_skipped([&read_log](const std::string& why) {
      if (read_log) read_log->on_failed(why);
    });
    save->save_only_when([&logger](uint16_t c) { return !logger || logger->decide(c); });
    read_ends.add(host::ReadEnds::Stage::kSave, [&save](uint16_t c) { save->after_read(c); });
  } else {
    read_ends.add(host::ReadEnds::Stage::kSave, [&logger](uint16_t c) {
      if (logger) logger->decide(c);
    });
  }
  host::KeyScript script(opt.keys, not_written);
  if (opt.has_keys) machine.add_poll_hook(&script);
  // After the script: its keys come before the host's continuous reads.
  ui::SessionFiles files;
  files.record = [&replies](uint16_t ch) {
    return host::channel_snapshot(ch, records::Stamp{}, &replies);
  };
  std::unique_ptr<control::LiveZoom> zoom;
  // F12: the last read that came whole, as it stood at its end, stamped by its time; once.
  files.save_now = [&](std::string* png, std::string* text) {
    using SaveNow = ui::SessionFiles::SaveNow;
    const host::LastRead::Complete* c = last_read.complete();
    if (!c) {
      *text = "nothing read yet to save: press 0 to read the instrument";
      return SaveNow::kNothing;
    }
    if (!c->saved_png.empty()) {
      *text = "this read is saved already: " + c->saved_png;
      return SaveNow::kNothing;
    }
    std::vector<std::string> notes;
    // The window shows the saved read only while it is the one that ended last and no
    // other is being read (a host key can come during a read).
    host::SaveSet now_set = save_set;
    if (!last_read.last_is_complete() || !last_read.at_key_wait()) now_set.view = nullptr;
    if (!host::save_record_set(host::save_now_dir_of(opt, host::to_remember(remembered, chosen),
                                                     std::getenv("HOME")),
                               c->stamp,
                               c->records, c->screen, png, text, &notes, now_set)) {
      report.not_written(*text);
      return SaveNow::kFailed;
    }
    last_read.mark_saved(*png);
    for (const std::string& n : notes) report.note(n);
    report.saved(*png);
    return SaveNow::kSaved;
  };
  // Shift+F12: F12's folder typed in the window, remembered at once.
  files.save_folder = [&] {
    return host::save_now_dir_of(opt, host::to_remember(remembered, chosen), std::getenv("HOME"));
  };
  files.choose_save_folder = [&](const std::string& dir) {
    chosen.save_now_dir = dir;
    std::string why;
    if (!settings_file.empty() &&
        !host::write_settings(settings_file, host::to_remember(remembered, chosen), &why))
      report.note("cannot remember F12's folder: " + why);
    else
      report.note("F12 saves into " + dir +
                  (opt.save_dir.empty() ? "" : " from the next run (--save's folder in this one)"));
  };
  files.write_picture = [](const uint8_t* rgb, int width, int height, const std::string& path,
                           std::string* why) {
    return host::write_png_rgb(rgb, width, height, path, why);
  };
  auto session =
      std::make_unique<ui::LiveSession>(machine, port_label, activity, std::move(files));
  report.show_in(&activity, session.get());
  {
    host::ReadLogger::Hooks hooks;
    hooks.snapshot = [&replies](uint16_t ch, const records::Stamp& stamp) {
      return host::channel_snapshot(ch, stamp, &replies);
    };
    hooks.logging = [&session] { return session->continuous().on(); };
    hooks.saved = [&report](const std::string& png) { report.saved(png); };
    hooks.not_written = not_written;
    hooks.note = [&read_log](const std::string& text) {
      if (read_log) read_log->on_note(text);
    };
    hooks.not_saved = [&read_log](const std::string& why) {
      if (read_log) read_log->on_failed(why);
    };
    hooks.now_ns = [&clock] { return clock.now_ns(); };
    logger = std::make_unique<host::ReadLogger>(
        std::move(checks), opt.save_dir, save_set, last_read, session->tally(), std::move(hooks),
        std::vector<std::pair<std::string, std::string>>{{"instrument", port_label}});
    read_ends.add(host::ReadEnds::Stage::kFollow, [&logger, &save](uint16_t) {
      if (save) logger->saved_files(save->last_files());
      logger->finish_read();
    });
    report.end_failed_reads_with_code(opt.headless && opt.repeat);
  }
  read_ends.add(host::ReadEnds::Stage::kFollow, [&session, &read_log, &last_read](uint16_t c) {
    session->on_read(c);
    if (read_log) read_log->on_read(c, records::stamp_iso_text(last_read.stamp()));
  });
  session->continuous().set_interval_ns(opt.interval_ms * 1'000'000ull);
  not_found.on_found([&session] { session->note("", false); });
  // A lost line: shown on line 0 until a read works, and a logger's tries paced.
  host::LostLine lost_line(
      last_read,
      [&line_failure] { return ui::fit_path_text(line_failure, line_failure.find('/'), 64); },
      [&report](const std::string& text) { report.note(text); },
      [&session] { return session->continuous().on(); });
  read_ends.add(host::ReadEnds::Stage::kFollow,
                [&lost_line, &machine](uint16_t) { lost_line.after_read(machine); });
  machine.add_poll_hook(&lost_line);
  session->continuous().read_nothing_while([&lost_line](pc::Machine& m) { return lost_line.holding(m); });
  script.set_host(session.get());
  views = session.get();
  for (host::ReferenceRead& ref : references)
    for (records::ChannelRecord& r : ref.channels)
      session->views().add_reference(std::move(r), ref.stamp);
  std::unique_ptr<host::StopSignals> stop;
  if (opt.repeat) {
    stop = std::make_unique<host::StopSignals>();
    session->continuous().watch_stop(stop->flag());
    session->continuous().set_limit(opt.repeat_reads);
    session->continuous().set_on(true);
  }
  // A headless run ends when its script has run out; a --repeat run ends by its count or a
  // signal instead.
  host::ScriptRunOut run_out(script, activity, instrument_wait, host::ScriptRunOut::kQuietNs,
                            [&uart] { return uart.line_settings().char_ns(); });
  if (opt.headless && !opt.repeat) machine.add_poll_hook(&run_out);
  if (!opt.headless) {
    window = std::make_unique<ui::SdlWindow>(opt.scale);
    if (remembered.window)
      window->open_at(remembered.window->width, remembered.window->height,
                      remembered.window->full_screen);
    window->hold_keys_while([&script] { return !script.finished(); });
    session->attach(*window);
    machine.set_screen_host(window.get());
    machine.add_poll_hook(window.get());
  }
  // The port chooser: in a window, at every Retry/Abort prompt, unless the command line named
  // the simulated instrument or a port that is there. It says what went wrong on the port
  // tried and offers the others, the simulated instrument, and the search of the line
  // settings; the port taken replaces the far end and the detection tries again on it.
  struct stat port_stat {};
  const bool port_missing = !serial::is_remote_port(opt.port) &&
                            stat(opt.port.c_str(), &port_stat) != 0 && errno == ENOENT;
  const bool may_choose = window && !opt.sim &&
                          (opt.port_from == host::PortFrom::kDefault ||
                           opt.port_from == host::PortFrom::kRemembered || port_missing);
  std::unique_ptr<sim::Instrument> chosen_instrument;
  if (may_choose) {
    not_found.on_prompt([&] {
      ui::PortChooser::Offer offer;
      const bool simulated = not_found.kind() == ui::PortKind::kSimulated;
      if (!simulated) offer.tried = port_label;
      if (not_found.line_failed()) {
        offer.why = line_failure.substr(line_failure.find_first_not_of(' ') == 0 ? 0 : 1);
      } else {
        offer.why = not_found.explanation().full;
        offer.search_line = not_found.kind() == ui::PortKind::kDevice ||
                            not_found.kind() == ui::PortKind::kRfc2217;
        offer.search_likely = not_found.seen().characters > 0;
      }
      session->chooser().show(serial::list_ports(device_scan), offer);
    });
    session->chooser().on_take([&](const ui::PortChooser::Choice& c) {
      if (c.search_line) {
        // The retry searches the instrument's line settings first, on the same line.
        SetupLinkAtRetry = true;
        machine.keyboard().press('r');
        return;
      }
      if (c.simulated) {
        chosen_instrument = std::make_unique<sim::Instrument>(sim::Scenario{});
        far_end.replace(std::make_unique<host::SimBackend>(*chosen_instrument),
                        "the simulated instrument");
        port_label = "simulated TDS2024";
        not_found.set_port(port_label, ui::PortKind::kSimulated);
        report.set_port("the simulated instrument");
        chosen.simulated = true;
        chosen.port.reset();
      } else {
        far_end.replace(port_backend(c.port, keep_waiting), c.port);
        port_label = c.port;
        not_found.set_port(c.port, ui::port_kind(c.port, false));
        report.set_port(c.port);
        chosen.port = c.port;
        chosen.simulated = false;
      }
      std::string why;
      if (!settings_file.empty() &&
          !host::write_settings(settings_file, host::to_remember(remembered, chosen), &why))
        std::fprintf(stderr, "tdsview: cannot remember the port: %s\n", why.c_str());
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


  // One trigger for every read: the last hook, so that it sees every read key that the
  // script, the window or the continuous reads put in the keyboard before the program does.
  const control::AcquisitionHold::Policy policy =
      opt.acquisition == host::Options::Acquisition::Single    ? control::AcquisitionHold::Policy::Single
      : opt.acquisition == host::Options::Acquisition::FreeRun ? control::AcquisitionHold::Policy::FreeRun
                                                               : control::AcquisitionHold::Policy::Hold;
  control::Engine engine(channel);
  control::AcquisitionHold hold(engine, policy,
                           [&activity] { return activity.found() && !activity.detecting(); });
  hold.on_note([&report](const std::string& text) { report.acquisition_unanswered(text); });
  // A saved read shown again shows and saves the acquisition its files tell, not the one of
  // the simulated instrument that serves it.
  const auto show_acquisition = [&] {
    if (line.opened.empty()) {
      replies.set_acquisition(control::record_fields(hold.info()));
      session->set_acquisition(hold.strip_text(clock.now_ns()), hold.busy());
      return;
    }
    replies.set_acquisition(line.opened_facts.acquisition);
    session->set_acquisition(hold.busy() ? hold.strip_text(clock.now_ns())
                                         : control::acquisition_text(line.opened_facts.acquisition),
                             hold.busy());
  };
  hold.on_change(show_acquisition);
  show_acquisition();
  // A signal ends the run as before, once an acquisition the viewer stopped runs again (a
  // --repeat run ends between reads instead, and the hold starts it again at that key wait).
  std::unique_ptr<host::StopSignals> stop_signal;
  if (!opt.repeat && policy != control::AcquisitionHold::Policy::FreeRun) {
    stop_signal = std::make_unique<host::StopSignals>();
    hold.watch_stop(stop_signal->flag(), [&stop_signal, &zoom, &machine] {
      if (zoom) zoom->release_at_exit(machine);
      const int sig = host::StopSignals::signal_number();
      stop_signal.reset();   // the signal's own action again
      raise(sig ? sig : SIGTERM);
    });
  }
  // SPACE in a read stops all of it (ESC ends the run), and what the cut replies still bring
  // is read away before the next read: before the hold, which waits while it takes the line.
  control::ReadStop read_stop(engine, traffic,
                              [&activity] { return activity.found() && !activity.detecting(); });
  read_stop.on_change([&read_stop, &session] {
    session->strip().set_read_stop(
        read_stop.stopping()       ? "stopping the read (SPACE)"
        : read_stop.reading_away() ? "the read stopped: reading away what the instrument still sends"
                                   : "");
  });
  machine.add_poll_hook(&read_stop);
  machine.add_poll_hook(&hold);

  // Live zoom: in the magnify view, continuous reads refresh the window's samples alone.
  ui::SystemMagnify magnify;
  control::LiveZoom::Hooks zoom_hooks;
  zoom_hooks.ready = [&activity] { return activity.found() && !activity.detecting(); };
  zoom_hooks.continuous = [&session] { return session->continuous().on(); };
  zoom_hooks.one_trigger = [policy] { return policy == control::AcquisitionHold::Policy::Hold; };
  zoom_hooks.note = note;
  zoom_hooks.changed = [&] { session->set_live_zoom(zoom->strip_text(clock.now_ns())); };
  zoom = std::make_unique<control::LiveZoom>(engine, magnify, std::move(zoom_hooks));
  session->continuous().read_nothing_while([&zoom](pc::Machine&) { return zoom->paused(); });
  read_ends.add(host::ReadEnds::Stage::kFollow,
                [&zoom, &clock](uint16_t c) { zoom->on_whole_read(c, clock.now_ns()); });
  machine.add_poll_hook(zoom.get());

  // Nothing changed, nothing read: the whole record of an instrument that stands still is
  // read again only once its acquisition count moves (live zoom sees to its own refreshes).
  control::StillReads::Hooks still_hooks;
  still_hooks.ready = [&activity] { return activity.found() && !activity.detecting(); };
  still_hooks.continuous = [&session] { return session->continuous().on(); };
  control::StillReads still(engine, std::move(still_hooks));
  session->continuous().read_nothing_while([&still](pc::Machine&) { return still.unchanged(); });
  read_ends.add(host::ReadEnds::Stage::kFollow, [&still, &hold, &clock](uint16_t c) {
    if (c != 0) still.on_whole_read(hold.info(), clock.now_ns());
  });
  machine.add_poll_hook(&still);

  // Every way the program ends goes through the report, once a held acquisition runs again.
  // The recording's last line is ended (and a failure to do so reported) before the end.
  // A window leaves what it remembers.
  const auto end_run = [&](int code) {
    zoom->release_at_exit(machine);   // the whole record as the range, first of all
    hold.release_at_exit(machine);
    if (recorder) recorder->finish();
    logger->finish_run();
    if (logger->any_failed()) report.read_failed();
    if (code == 2) not_found.report_now();
    if (window && !settings_file.empty()) {
      chosen.colour_scheme = activity.found() ? int(ColorMode) : 0;
      // The window's size is the user's unless --scale gave it for this run.
      if (opt.scale == 0) {
        host::WindowSize own;
        chosen.window_known = true;
        if (window->own_size(&own.width, &own.height, &own.full_screen)) chosen.window = own;
      }
      const host::Settings keep = host::to_remember(remembered, chosen);
      std::string why;
      if ((keep != remembered || remembered.outdated) && !host::write_settings(settings_file, keep, &why))
        std::fprintf(stderr, "tdsview: cannot remember the settings: %s\n", why.c_str());
    }
    return report.end(code);
  };
  machine.set_exit_handler([&end_run](int code) { std::exit(end_run(code)); });

  SetupLinkAtStart = opt.setup_link;
  return end_run(tdsview_main());
}
