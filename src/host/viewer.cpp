// The viewer's parts and their wiring.
#include "host/viewer.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>

#include "core/core.h"
#include "formats/file_names.h"
#include "formats/saved_read.h"
#include "formats/frequency_csv.h"
#include "host/png_writer.h"
#include "host/record_files.h"
#include "host/setup_file.h"
#include "sim/sim_backend.h"
#include "line/remote_backend.h"
#include "link/link.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"
#include "sim/scenario_files.h"
#include "state/viewer_state.h"
#include "ui/text_fit.h"

namespace host {

namespace {
// In virtual time the clock moves on by this much at every reading, so that a loop that
// polls without resting ends as it would in real time.
constexpr uint64_t kVirtualStepNs = 1000;
}  // namespace

Viewer::Seams Viewer::from_environment() {
  Seams s;
  // TDSVIEW_DEVICE_ROOT: a folder holding a dev/ and sys/ laid out by a test.
  if (const char* root = std::getenv("TDSVIEW_DEVICE_ROOT")) s.device_root = root;
  s.config_home = std::getenv("XDG_CONFIG_HOME");
  s.home = std::getenv("HOME");
  const char* virtual_time = std::getenv("TDSVIEW_VIRTUAL_TIME");
  s.virtual_time = virtual_time && *virtual_time && std::string(virtual_time) != "0";
  return s;
}

bool Viewer::keep_waiting() {
  if (!window_) return true;
  window_->poll(*machine_, false);
  return !machine_->keyboard().waiting();
}

// A serial device, or a serial server by its address.
std::unique_ptr<pc::SerialBackend> Viewer::port_backend(const std::string& port) {
  serial::RemoteAddress remote;
  std::string why;   // options checked the address already
  if (serial::is_remote_port(port) && serial::parse_remote_address(port, &remote, &why)) {
    // A server that goes away must give a lost line, not end the program.
    signal(SIGPIPE, SIG_IGN);
    auto remote_line = std::make_unique<serial::RemoteBackend>(port, remote);
    remote_line->while_connecting([this] { return keep_waiting(); });
    return remote_line;
  }
  return std::make_unique<serial::TtyBackend>(port);
}

Viewer::SerialLine Viewer::make_line() {
  SerialLine line;
  if (seams_.line) {
    line.backend = std::move(seams_.line);
    return line;
  }
  if (!opt_.sim) {
    line.backend = port_backend(opt_.port);
    line.tty = dynamic_cast<serial::TtyBackend*>(line.backend.get());
    return line;
  }
  sim::Scenario scenario;
  if (!opt_.scenario.empty()) scenario = sim::load_scenario(opt_.scenario);
  if (!opt_.open_path.empty()) {
    line.opened = formats::load_read(opt_.open_path);
    line.opened_facts = opened_read_facts(line.opened);
    sim::apply_saved_read(scenario, line.opened);
  }
  line.instrument = std::make_unique<sim::Instrument>(scenario);
  // A read served from its files has no cable to pace it: its characters come at once.
  if (!line.opened.empty()) line.instrument->set_line_pace(sim::Instrument::kMaxLinePace);
  line.backend = std::make_unique<sim::SimBackend>(*line.instrument);
  return line;
}

// The host speaks only in the program's command loop: the instrument answered and the
// program's own detection took the answer (at the Retry/Abort prompt, after a DCL the
// program did not take, it waits in getch instead).
bool Viewer::in_command_loop() const {
  return activity_->found() && !activity_->detecting() && !machine_->waiting_in_getch();
}

Viewer::Viewer(Options opt, Seams seams) : opt_(std::move(opt)), seams_(std::move(seams)) {
  device_scan_.root = seams_.device_root;
  if (!opt_.headless) {
    settings_file_ = settings_path(seams_.config_home, seams_.home);
    std::vector<std::string> notes;
    if (!settings_file_.empty()) remembered_ = read_settings(settings_file_, &notes);
    for (const std::string& n : notes) std::fprintf(stderr, "tdsview: %s\n", n.c_str());
    apply_remembered(opt_, remembered_);
  }
  if (seams_.virtual_time && !seams_.clock) {
    // Nothing but the program and the instrument it simulates may see the virtual clock:
    // a window, a serial device or a server keeps real time.
    if (!opt_.headless || !opt_.sim || seams_.line) {
      std::fprintf(stderr, "tdsview: TDSVIEW_VIRTUAL_TIME is for a headless run on the simulated "
                           "instrument (--headless with --sim, --scenario or --open)\n");
      failed_ = kExitUsage;
      return;
    }
    own_clock_ = std::make_unique<pc::VirtualClock>(kVirtualStepNs, pc::RealClock().now_ns());
    virtual_start_ = own_clock_->now_ns();
    clock_gettime(CLOCK_REALTIME, &virtual_start_wall_);
  }
  if (!seams_.clock && !own_clock_) own_clock_ = std::make_unique<pc::RealClock>();
  clock_ = seams_.clock ? seams_.clock : own_clock_.get();
  screen_ = std::make_unique<pc::Framebuffer>();
  machine_ = std::make_unique<pc::Machine>(*clock_, *screen_);
  machine_->rest_in_fine_waits(kTimerCounts1ms);
  installed_ = std::make_unique<pc::ScopedPlatform>(*machine_);
  try {
    line_ = make_line();
  } catch (const sim::ScenarioError& e) {
    std::fprintf(stderr, "tdsview: %s\n", e.what());
    failed_ = kExitUsage;
    return;
  } catch (const formats::SavedReadError& e) {
    std::fprintf(stderr, "tdsview: %s\n", e.what());
    failed_ = kExitUsage;
    return;
  }
  try {
    for (const std::string& path : opt_.ref_paths) references_.push_back(reference_read(path));
  } catch (const formats::SavedReadError& e) {
    std::fprintf(stderr, "tdsview: --ref: %s\n", e.what());
    failed_ = kExitUsage;
    return;
  }
  // The logger's checks of every read (--save-when, --keep-before, --limits, --mask).
  std::string why;
  if (!load_logger_checks(opt_, &checks_, &why)) {
    std::fprintf(stderr, "tdsview: %s\n", why.c_str());
    failed_ = kExitUsage;
    return;
  }
  // The setup to restore is checked whole before the line is even opened.
  if (!opt_.restore_path.empty()) {
    restore_.emplace();
    if (!load_setup_file(opt_.restore_path, &*restore_, &restore_origin_, &why)) {
      std::fprintf(stderr, "tdsview: --restore: %s\n", why.c_str());
      failed_ = kExitUsage;
      return;
    }
  }
  build();
}

Viewer::~Viewer() = default;

void Viewer::build() {
  port_label_ = opt_.sim ? "simulated TDS2024" : opt_.port;
  opened_name_ = opened_read_name(line_.opened);
  if (!line_.opened.empty()) port_label_ = strip_label(opened_name_);
  report_ = std::make_unique<RunReport>(opt_.sim ? "the simulated instrument" : opt_.port,
                                        seams_.err);
  report_->count_attempts_by(machine_.get());

  far_end_ = std::make_unique<serial::SwitchableLine>(std::move(line_.backend));
  channel_ = std::make_unique<serial::HostChannel>(*far_end_);
  tap_ = std::make_unique<serial::LineTap>(*channel_);
  tap_->add_observer(&witness_);
  tap_->add_observer(&traffic_);
  activity_ = std::make_unique<ui::ActivityTitle>(traffic_);
  if (!line_.opened.empty()) activity_->set_shown(title_label(opened_name_));
  replies_ = std::make_unique<ReplyWatch>(traffic_);
  for (const formats::SavedChannel& c : line_.opened)
    replies_->serve_saved(unsigned(c.channel), ReplyWatch::Served{c.points, c.damage});
  if (!opt_.record_file.empty()) {
    std::string why;
    const int fd = open_named_file(opt_.record_file, &why);
    if (fd < 0) {
      report_->not_written(why);
      failed_ = report_->end(0);
      return;
    }
    recorder_ = std::make_unique<serial::LineRecorder>(fd, opt_.record_file);
    if (!recorder_->ok()) {
      report_->not_written(recorder_->why());
      failed_ = report_->end(0);
      return;
    }
    recorder_->on_failure([this](const std::string& why) { report_->not_written(why); });
    tap_->add_observer(recorder_.get());
    channel_->add_observer(recorder_.get());   // the host's traffic is on the line too
  }
  if (line_.tty)
    line_.tty->on_refused([this](const std::string& text) { report_->line_refused(text); });
  if (line_.tty)
    line_.tty->on_no_parity([this](const std::string& text) { report_->note(text); });
  // What the viewer waits for from the instrument now, the program's waits and the host's.
  instrument_wait_ = std::make_unique<ui::InstrumentWait>(channel_.get());
  tap_->add_observer(instrument_wait_->system_side());
  channel_->add_observer(instrument_wait_->host_side());
  not_found_ = std::make_unique<ui::NotFoundReport>(*activity_, witness_, opt_.port,
                                                    ui::port_kind(opt_.port, opt_.sim));
  not_found_->tell_by([this](const ui::Explanation& e) { report_->not_found(e.brief, e.full); });
  uart_ = std::make_unique<pc::Uart8250>(
      *clock_, *tap_,
      [this](const std::string& text) {
        line_failure_ = text;
        report_->line_failed(text);
        not_found_->set_line_failed(true);
      },
      [this] { machine_->note_serial_activity(); });
  machine_->bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, *uart_);
  wait_shown_ = std::make_unique<ui::WaitShown>(*instrument_wait_, *activity_);

  build_saves();
  build_session();
  build_window();
  build_control();
  for (pc::PollHook* h : poll_order()) machine_->add_poll_hook(h);

  // Every way the program ends goes through the report (end_run).
  machine_->set_exit_handler([this](int code) {
    const int end = end_run(code);
    if (seams_.exit) seams_.exit(end);
    else std::exit(end);
  });
  SetupLinkAtStart = opt_.setup_link;
}

void Viewer::build_saves() {
  // The read as it stood at its end is taken first, before anything else sees it.
  last_read_ = std::make_unique<LastRead>([this](uint16_t ch, const records::Stamp& stamp) {
    return channel_snapshot(ch, stamp, replies_.get());
  });
  // In virtual time a read is stamped by the virtual clock, from the run's start: the
  // stamps of a run lie as far apart as its reads.
  if (own_clock_ && virtual_start_)
    last_read_->stamp_by([this] {
      const uint64_t ns = uint64_t(virtual_start_wall_.tv_nsec) + (clock_->now_ns() - virtual_start_);
      timespec at{virtual_start_wall_.tv_sec + time_t(ns / 1000000000u), long(ns % 1000000000u)};
      return stamp_at(at);
    });
  // A saved read shown again keeps the time it was read: every read of it is that read.
  if (line_.opened_facts.read_at) last_read_->stamp_every_read(*line_.opened_facts.read_at);
  last_read_->on_untold_end([this] { read_ends_.read_ended(0); });
  read_ends_.add(ReadEnds::Stage::kSave,
                 [this](uint16_t c) { last_read_->read_ended(c, machine_->screen()); });
  // The views take each read first, so that a save in the spectrum view writes its spectrum.
  read_ends_.add(ReadEnds::Stage::kSave, [this](uint16_t c) {
    if (session_) session_->views_read(c);
  });
  // The files of a save; the view is the session's picture once it shows the read.
  save_set_.formats = opt_.save_formats;
  save_set_.extra = [this] {
    std::vector<std::pair<formats::ReadFileKind, std::string>> files;
    std::string source;
    if (session_)
      if (const records::Spectrum* s = session_->views().spectrum_to_save(&source))
        files.emplace_back(formats::ReadFileKind::kSpectrum, formats::spectrum_csv_text(*s, source));
    return files;
  };
  // Saved again, it is named and stamped by its own time, and never replaces its own files;
  // without a time in its files there is none to name it by.
  if (!line_.opened.empty()) {
    save_set_.keep_existing = true;
    if (!line_.opened_facts.read_at)
      save_set_.refused = "the saved read shown does not say when it was read: no time to name "
                          "its files by";
  }
  save_set_.view = [this](uint16_t channels, const std::string& path, std::string* why) {
    if (!session_) {
      *why = path + ": no view of the window yet";
      return false;
    }
    session_->show_read(channels);
    return session_->write_view(path, why);
  };
  if (opt_.repeat) read_log_ = std::make_unique<ReadLog>(stdout, !opt_.save_dir.empty());
  if (!opt_.save_dir.empty()) {
    save_ = std::make_unique<SaveAfterRead>(
        opt_.save_dir, replies_.get(),
        [this](const std::string& png) {
          last_saved_ = png;
          report_->saved(png);
          if (read_log_) read_log_->on_saved(png, save_->last_files());
        },
        [this](const std::string& why) {
          report_->not_written(why);
          if (read_log_) read_log_->on_failed(why);
        },
        [this](const std::string& text) {
          report_->note(text);
          if (read_log_) read_log_->on_note(text);
        },
        last_read_.get(), save_set_);
    save_->on_skipped([this](const std::string& why) {
      if (read_log_) read_log_->on_failed(why);
    });
    save_->save_only_when([this](uint16_t c) { return !logger_ || logger_->decide(c); });
    read_ends_.add(ReadEnds::Stage::kSave, [this](uint16_t c) { save_->after_read(c); });
  } else {
    read_ends_.add(ReadEnds::Stage::kSave, [this](uint16_t c) {
      if (logger_) logger_->decide(c);
    });
  }
}

ui::SessionFiles::SaveNow Viewer::save_now(std::string* png, std::string* text) {
  using SaveNow = ui::SessionFiles::SaveNow;
  const LastRead::Complete* c = last_read_->complete();
  if (!c) {
    *text = "nothing read yet to save: press 0 to read the instrument";
    return SaveNow::kNothing;
  }
  if (!c->saved_png.empty()) {
    *text = "this read is saved already: " + c->saved_png;
    return SaveNow::kNothing;
  }
  std::vector<std::string> notes;
  // The window shows the saved read only while it is the one that ended last and no other
  // is being read (a host key can come during a read).
  SaveSet now_set = save_set_;
  if (!last_read_->last_is_complete() || !last_read_->at_key_wait()) now_set.view = nullptr;
  if (!save_record_set(save_now_dir_of(opt_, to_remember(remembered_, chosen_), seams_.home),
                       c->stamp, c->records,
                       c->screen, png, text, &notes, now_set)) {
    report_->not_written(*text);
    return SaveNow::kFailed;
  }
  last_read_->mark_saved(*png);
  for (const std::string& n : notes) report_->note(n);
  last_saved_ = *png;
  report_->saved(*png);
  return SaveNow::kSaved;
}

void Viewer::build_session() {
  script_ = std::make_unique<KeyScript>(
      opt_.keys, [this](const std::string& why) { report_->not_written(why); });
  ui::SessionFiles files;
  files.record = [this](uint16_t ch) {
    return channel_snapshot(ch, records::Stamp{}, replies_.get());
  };
  files.save_now = [this](std::string* png, std::string* text) { return save_now(png, text); };
  files.hardcopy = [this] {
    if (hardcopy_) hardcopy_->request();
  };
  // Shift+F12: F12's folder typed in the window, remembered at once.
  files.save_folder = [this] {
    return save_now_dir_of(opt_, to_remember(remembered_, chosen_), seams_.home);
  };
  files.choose_save_folder = [this](const std::string& dir) {
    chosen_.save_now_dir = dir;
    std::string why;
    if (!settings_file_.empty() &&
        !write_settings(settings_file_, to_remember(remembered_, chosen_), &why))
      report_->note("cannot remember F12's folder: " + why);
    else
      report_->note("F12 saves into " + dir +
                    (opt_.save_dir.empty() ? "" : " from the next run (--save's folder in this one)"));
  };
  files.write_picture = [](const uint8_t* rgb, int width, int height, const std::string& path,
                           std::string* why) {
    return write_png_rgb(rgb, width, height, path, why);
  };
  files.read_own = [this](const std::vector<control::OwnSource>& sources, std::string* why) {
    if (!own_) {
      if (why) *why = "the instrument's own waveforms are not read with --free-run";
      return false;
    }
    return own_->read(sources, why);
  };
  files.send_own = [this](const std::string& path, control::OwnSource ref, std::string* why) {
    if (!own_) {
      if (why) *why = "nothing is sent to the instrument with --free-run";
      return false;
    }
    return own_->send(path, ref, why);
  };
  files.own_busy = [this] { return own_ && own_->busy(); };
  session_ = std::make_unique<ui::LiveSession>(*machine_, port_label_, *activity_, std::move(files));
  report_->show_in(activity_.get(), session_.get());
  build_logger();
  read_ends_.add(ReadEnds::Stage::kFollow, [this](uint16_t c) {
    session_->on_read(c);
    if (read_log_) read_log_->on_read(c, records::stamp_iso_text(last_read_->stamp()));
  });
  session_->continuous().set_interval_ns(opt_.interval_ms * 1'000'000ull);
  not_found_->on_found([this] { session_->note("", false); });
  // A lost line: shown on line 0 until a read works, and a logger's tries paced.
  lost_line_ = std::make_unique<LostLine>(
      *last_read_,
      [this] { return ui::fit_path_text(line_failure_, line_failure_.find('/'), 64); },
      [this](const std::string& text) { report_->note(text); },
      [this] { return session_->continuous().on(); });
  read_ends_.add(ReadEnds::Stage::kFollow,
                 [this](uint16_t) { lost_line_->after_read(*machine_); });
  session_->continuous().read_nothing_while(
      [this](pc::Machine& m) { return lost_line_->holding(m); });
  if (opt_.repeat)
    reply_limit_ = std::make_unique<ReplyLimit>(*instrument_wait_, *activity_, *last_read_,
                                                [this] { return uart_->line_settings().char_ns(); });
  script_->set_host(session_.get());
  for (ReferenceRead& ref : references_)
    for (records::ChannelRecord& r : ref.channels)
      session_->views().add_reference(std::move(r), ref.stamp);
  if (opt_.repeat) {
    stop_ = std::make_unique<StopSignals>();
    session_->continuous().watch_stop(stop_->flag());
    session_->continuous().set_limit(opt_.repeat_reads);
    session_->continuous().set_on(true);
  }
  // A headless run ends when its script has run out; a --repeat run ends by its count or a
  // signal instead.
  run_out_ = std::make_unique<ScriptRunOut>(*script_, *activity_, *instrument_wait_,
                                            ScriptRunOut::kQuietNs,
                                            [this] { return uart_->line_settings().char_ns(); });
}

void Viewer::build_logger() {
  ReadLogger::Hooks hooks;
  hooks.snapshot = [this](uint16_t ch, const records::Stamp& stamp) {
    return channel_snapshot(ch, stamp, replies_.get());
  };
  hooks.logging = [this] { return session_->continuous().on(); };
  hooks.saved = [this](const std::string& png) {
    last_saved_ = png;
    report_->saved(png);
  };
  hooks.not_written = [this](const std::string& why) { report_->not_written(why); };
  hooks.note = [this](const std::string& text) {
    if (read_log_) read_log_->on_note(text);
  };
  hooks.not_saved = [this](const std::string& why) {
    if (read_log_) read_log_->on_failed(why);
  };
  hooks.now_ns = [this] { return clock_->now_ns(); };
  logger_ = std::make_unique<ReadLogger>(
      std::move(checks_), opt_.save_dir, save_set_, *last_read_, session_->tally(),
      std::move(hooks), std::vector<std::pair<std::string, std::string>>{{"instrument", port_label_}});
  read_ends_.add(ReadEnds::Stage::kFollow, [this](uint16_t) {
    if (save_) logger_->saved_files(save_->last_files());
    logger_->finish_read();
  });
  report_->end_failed_reads_with_code(opt_.headless && opt_.repeat);
}

void Viewer::offer_ports() {
  ui::PortChooser::Offer offer;
  const bool simulated = not_found_->kind() == ui::PortKind::kSimulated;
  if (!simulated) offer.tried = port_label_;
  if (not_found_->line_failed()) {
    offer.why = line_failure_.substr(line_failure_.find_first_not_of(' ') == 0 ? 0 : 1);
  } else {
    offer.why = not_found_->explanation().full;
    offer.search_line = not_found_->kind() == ui::PortKind::kDevice ||
                        not_found_->kind() == ui::PortKind::kRfc2217;
    offer.search_likely = not_found_->seen().characters > 0;
  }
  session_->chooser().show(serial::list_ports(device_scan_), offer);
}

void Viewer::take_port(const ui::PortChooser::Choice& c) {
  if (c.search_line) {
    // The retry searches the instrument's line settings first, on the same line.
    SetupLinkAtRetry = true;
    machine_->keyboard().press('r');
    return;
  }
  if (c.simulated) {
    chosen_instrument_ = std::make_unique<sim::Instrument>(sim::Scenario{});
    far_end_->replace(std::make_unique<sim::SimBackend>(*chosen_instrument_), "the simulated instrument");
    port_label_ = "simulated TDS2024";
    not_found_->set_port(port_label_, ui::PortKind::kSimulated);
    report_->set_port("the simulated instrument");
    chosen_.simulated = true;
    chosen_.port.reset();
  } else {
    far_end_->replace(port_backend(c.port), c.port);
    port_label_ = c.port;
    not_found_->set_port(c.port, ui::port_kind(c.port, false));
    report_->set_port(c.port);
    chosen_.port = c.port;
    chosen_.simulated = false;
  }
  std::string why;
  if (!settings_file_.empty() &&
      !write_settings(settings_file_, to_remember(remembered_, chosen_), &why))
    std::fprintf(stderr, "tdsview: cannot remember the port: %s\n", why.c_str());
  not_found_->set_line_failed(false);
  session_->on_line_failure("");
  session_->strip().set_port(port_label_);
  machine_->keyboard().press('r');   // at the Retry/Abort prompt: try again, on the new line
}

void Viewer::build_window() {
  if (opt_.headless) return;
  window_ = std::make_unique<ui::SdlWindow>(opt_.scale);
  if (remembered_.window)
    window_->open_at(remembered_.window->width, remembered_.window->height,
                     remembered_.window->full_screen);
  window_->hold_keys_while([this] { return !script_->finished(); });
  session_->attach(*window_);
  machine_->set_screen_host(window_.get());
  // The port chooser: in a window, at every Retry/Abort prompt, unless the command line named
  // the simulated instrument or a port that is there. It says what went wrong on the port
  // tried and offers the others, the simulated instrument, and the search of the line
  // settings; the port taken replaces the far end and the detection tries again on it.
  struct stat port_stat {};
  const bool port_missing = !serial::is_remote_port(opt_.port) &&
                            stat(opt_.port.c_str(), &port_stat) != 0 && errno == ENOENT;
  const bool may_choose = !opt_.sim && !seams_.line &&
                          (opt_.port_from == PortFrom::kDefault ||
                           opt_.port_from == PortFrom::kRemembered || port_missing);
  if (may_choose) {
    not_found_->on_prompt([this] { offer_ports(); });
    session_->chooser().on_take([this](const ui::PortChooser::Choice& c) { take_port(c); });
  }
  // The colour scheme remembered: C at the first wait in the command loop.
  if (remembered_.colours == 2)
    colours_ = std::make_unique<PressWhenReady>('C', [this] { return in_command_loop(); });
  title_ = std::make_unique<ui::TitlePresenter>(
      *activity_, [w = window_.get()](const std::string& t) { w->set_title(t); });
}

void Viewer::show_acquisition() {
  // A saved read shown again shows and saves the acquisition its files tell, not the one of
  // the simulated instrument that serves it.
  if (line_.opened.empty()) {
    replies_->set_acquisition(control::record_fields(hold_->info()));
    session_->set_acquisition(hold_->strip_text(clock_->now_ns()), hold_->busy());
    return;
  }
  replies_->set_acquisition(line_.opened_facts.acquisition);
  session_->set_acquisition(hold_->busy() ? hold_->strip_text(clock_->now_ns())
                                          : control::acquisition_text(line_.opened_facts.acquisition),
                            hold_->busy());
}

void Viewer::show_identity(const records::InstrumentIdentity& id, const std::string& odd) {
  replies_->set_identity(id);
  logger_->set_run_line("instrument", port_label_ + ": " + control::identity_text(id));
  if (!line_.opened.empty()) return;   // the strip and the title name the saved read
  if (!odd.empty())
    report_->note("the instrument's answer to its identity query names no instrument: " +
                  control::shown_answer(odd));
  else if (!id.known())
    report_->note("the instrument did not name itself (no answer to its identity query): "
                  "its reads are saved as of an unknown instrument");
  if (!id.known()) return;
  activity_->set_shown(control::identity_text(id));
  // The simulated instrument is said by its identity; a port keeps its name before it.
  if (not_found_->kind() == ui::PortKind::kSimulated) session_->strip().set_port("simulated");
  session_->strip().set_instrument(control::strip_identity(id));
  const std::string two = control::two_channel_note(id);
  if (!two.empty()) report_->say(two);
}

void Viewer::ask_instrument_measure(const char* field) {
  if (!measure_) {
    report_->say(!line_.opened.empty() ? "a saved read shown again has no instrument to measure it"
                                       : "--free-run asks the instrument nothing of its own");
    return;
  }
  std::vector<records::ChannelRecord> read;
  const ui::StatusStrip& strip = session_->strip();
  for (unsigned ch = 0; ch < 4; ++ch)
    if ((strip.last_read() & (1u << ch)) && strip.record(int(ch))) read.push_back(*strip.record(int(ch)));
  if (read.empty()) {
    report_->say("nothing read yet to measure: press 0 to read the instrument");
    return;
  }
  measure_->ask(field, read);
}

void Viewer::build_control() {
  engine_ = std::make_unique<control::Engine>(*channel_);
  // One trigger for every read.
  const control::AcquisitionHold::Policy policy =
      opt_.acquisition == Options::Acquisition::Single    ? control::AcquisitionHold::Policy::Single
      : opt_.acquisition == Options::Acquisition::FreeRun ? control::AcquisitionHold::Policy::FreeRun
                                                          : control::AcquisitionHold::Policy::Hold;
  hold_ = std::make_unique<control::AcquisitionHold>(*engine_, policy,
                                                     [this] { return in_command_loop(); });
  hold_->on_note([this](const std::string& text) { report_->acquisition_unanswered(text); });
  hold_->on_not_new([this](const std::string& text) {
    report_->note(text);
    if (read_log_) read_log_->on_note(text);
  });
  hold_->on_change([this] { show_acquisition(); });
  show_acquisition();
  // A signal ends the run as before, once an acquisition the viewer stopped runs again and
  // a zoomed refresh's range is the whole record again, in every mode (a --repeat run ends
  // between reads instead, and the hold starts it again at that key wait).
  if (!opt_.repeat) {
    stop_signal_ = std::make_unique<StopSignals>();
    hold_->watch_stop(stop_signal_->flag(), [this] {
      if (zoom_) zoom_->release_at_exit(*machine_);
      const int sig = StopSignals::signal_number();
      stop_signal_.reset();   // the signal's own action again
      raise(sig ? sig : SIGTERM);
    });
  }

  // SPACE in a read stops all of it (ESC ends the run), and what the cut replies still bring
  // is read away before the next read: before the hold, which waits while it takes the line.
  read_stop_ = std::make_unique<control::ReadStop>(*engine_, traffic_,
                                                   [this] { return in_command_loop(); });
  read_stop_->on_change([this] {
    session_->strip().set_read_stop(
        read_stop_->stopping()       ? "stopping the read (SPACE)"
        : read_stop_->reading_away() ? "the read stopped: reading away what the instrument still sends"
                                     : "");
  });

  // After a logger stopped a wait, the instrument is cleared before the next read (before
  // the hold sees its key), so that the rest of a stalled reply cannot come into it.
  if (reply_limit_) {
    clear_ = std::make_unique<control::DeviceClear>(*engine_, [this] { return in_command_loop(); });
    read_ends_.add(ReadEnds::Stage::kFollow, [this](uint16_t) {
      if (!last_read_->failed().empty()) clear_->arm();
    });
  }
  // The instrument set as the reads need it, before the hold's first query: whatever
  // another program left (headers off, two bytes a point, a part of the record). Never in
  // --free-run, whose traffic is the DOS program's alone.
  if (policy != control::AcquisitionHold::Policy::FreeRun)
    setup_ = std::make_unique<control::InstrumentSetup>(*engine_, [this] { return in_command_loop(); });
  // The instrument named once it is found, after the set-up (never in --free-run, whose
  // files then say the instrument is unknown). A saved read shown again names the
  // instrument its files name, not the simulated one that serves it.
  if (!line_.opened.empty()) {
    show_identity(line_.opened_facts.identity, "");
  } else if (setup_) {
    identity_ = std::make_unique<control::InstrumentIdentity>(
        *engine_, [this] { return in_command_loop(); }, [this] { return setup_->owed(); });
    identity_->on_identified([this](const records::InstrumentIdentity& id, const std::string& odd) {
      show_identity(id, odd);
    });
  }
  // --lock: the front panel locked once the instrument is set up and named, until the end.
  if (opt_.lock && setup_)
    lock_ = std::make_unique<control::FrontPanelLock>(
        *engine_, [this] { return in_command_loop(); },
        [this] { return setup_->owed() || (identity_ && identity_->owed()); });
  // Q: the instrument's own measurement as a second opinion, at the key wait.
  if (setup_ && line_.opened.empty()) {
    measure_ = std::make_unique<control::InstrumentMeasurement>(*engine_,
                                                                [this] { return in_command_loop(); });
    measure_->on_opinion([this](const control::SecondOpinion& o) {
      session_->strip().set_opinion(o.channel, control::strip_opinion(o), o.differs);
    });
    // One note of them all, the channels whose two values differ first.
    measure_->on_done([this](const std::vector<control::SecondOpinion>& all) {
      std::string text;
      for (const bool differing : {true, false})
        for (const control::SecondOpinion& o : all)
          if (o.differs == differing) text += (text.empty() ? "" : "; ") + control::opinion_note(o);
      report_->say(text);
    });
  }
  session_->on_instrument_measure([this](const char* field) { ask_instrument_measure(field); });

  // The instrument's own waveforms, asked by the person: after the set-up, before the hold.
  // Never in --free-run, whose traffic is the DOS program's alone.
  if (policy != control::AcquisitionHold::Policy::FreeRun) {
    OwnWaveformReads::Hooks own;
    own.identity = [this] { return replies_->identity(); };
    own.ready = [this] { return in_command_loop(); };
    own.views = [this] { return &session_->views(); };
    own.save_dir = [this] { return save_now_dir_of(opt_, to_remember(remembered_, chosen_), seams_.home); };
    own.last_saved = [this] { return last_saved_; };
    own.say = [this](const std::string& text) { report_->say(text); };
    own.not_written = [this](const std::string& why) { report_->not_written(why); };
    own_ = std::make_unique<OwnWaveformReads>(*engine_, std::move(own));
  }
  // Run/Stop, Single and the control panel: what the person asks of the instrument, run/stop
  // and single once the acquisition the hold stopped for a read runs again. Never in
  // --free-run. Before the command loop their letters are the program's (R retries at the
  // Retry/Abort prompt).
  session_->instrument_keys_when([this] { return in_command_loop(); });
  if (policy != control::AcquisitionHold::Policy::FreeRun) {
    control::InstrumentControl::Hooks asked;
    asked.ready = [this] { return in_command_loop(); };
    asked.acquisition_free = [this] { return !hold_->holding() && hold_->idle(); };
    asked.changed = [this] { session_->instrument_changed(); };
    asked.error = [this](const std::string& text) { report_->instrument_error(text); };
    instrument_control_ = std::make_unique<control::InstrumentControl>(*engine_, std::move(asked));
    session_->set_instrument(instrument_control_.get());
    read_ends_.add(ReadEnds::Stage::kFollow, [this](uint16_t) { instrument_control_->on_read(); });
  }

  // The instrument's setup kept with the reads that may be saved (--save, the logger, F12 in
  // a window or a script), and restored (--restore, the panel). Never in --free-run, nor of
  // a saved read shown again.
  if (policy != control::AcquisitionHold::Policy::FreeRun && line_.opened.empty()) {
    bool saves_now = false;
    for (const KeyToken& t : opt_.keys)
      saves_now = saves_now || (t.kind == KeyToken::Kind::kHost && t.host == ui::HostKey::kSaveNow);
    const bool saves = !opt_.save_dir.empty() || !opt_.headless || saves_now;
    control::SetupKeeper::Hooks keep;
    keep.ready = [this] { return in_command_loop(); };
    keep.before_reads = [saves] { return saves; };
    keep.acquisition_held = [this] { return hold_->holding(); };
    keep.setup_of_read = [this](const std::string& setup) { replies_->set_setup(setup); };
    keep.say = [this](const std::string& text) {
      report_->say(text);
      // A restore or a recall changed the settings the panel shows: it asks them again.
      if (instrument_control_ && session_->panel().shown()) instrument_control_->refresh();
    };
    keep.changed = [this] { session_->instrument_changed(); };
    keeper_ = std::make_unique<control::SetupKeeper>(*engine_, std::move(keep));
    // --restore: at the first key wait after the instrument is found, then a read.
    if (restore_) keeper_->restore(std::move(*restore_), restore_origin_, true);
    add_setup_rows(session_->panel());
    session_->also_busy_while([this] { return keeper_->busy(); });
  }

  // Live zoom: in the magnify view, continuous reads refresh the window's samples alone.
  control::LiveZoom::Hooks zoom_hooks;
  zoom_hooks.ready = [this] { return in_command_loop(); };
  zoom_hooks.continuous = [this] { return session_->continuous().on(); };
  zoom_hooks.one_trigger = [policy] { return policy == control::AcquisitionHold::Policy::Hold; };
  zoom_hooks.note = [this](const std::string& text) { report_->note(text); };
  zoom_hooks.changed = [this] { session_->set_live_zoom(zoom_->strip_text(clock_->now_ns())); };
  zoom_ = std::make_unique<control::LiveZoom>(*engine_, magnify_, std::move(zoom_hooks));
  session_->continuous().read_nothing_while([this](pc::Machine&) { return zoom_->paused(); });
  read_ends_.add(ReadEnds::Stage::kFollow,
                 [this](uint16_t c) { zoom_->on_whole_read(c, clock_->now_ns()); });

  // Nothing changed, nothing read: the whole record of an instrument that stands still is
  // read again only once its acquisition count moves (live zoom sees to its own refreshes).
  control::StillReads::Hooks still_hooks;
  still_hooks.ready = [this] { return in_command_loop(); };
  still_hooks.continuous = [this] { return session_->continuous().on(); };
  still_hooks.say = [this](const std::string& text) { report_->say(text); };
  still_ = std::make_unique<control::StillReads>(*engine_, std::move(still_hooks));
  session_->continuous().read_nothing_while([this](pc::Machine&) { return still_->unchanged(); });
  read_ends_.add(ReadEnds::Stage::kFollow, [this](uint16_t c) {
    if (c != 0) still_->on_whole_read(hold_->info(), clock_->now_ns());
  });

  // The instrument's screen image (X), saved beside the reads' files and shown until the
  // next key. The continuous reads press nothing while it comes (a key stops it), and a key
  // script's next token waits for it.
  hardcopy_end_ = std::make_unique<HardcopyEnd>(
      [this] { return save_now_dir_of(opt_, to_remember(remembered_, chosen_), seams_.home); },
      *session_, *report_);
  control::Hardcopy::Hooks hardcopy_hooks;
  hardcopy_hooks.ready = [this] { return in_command_loop(); };
  hardcopy_hooks.free_run = [policy] { return policy == control::AcquisitionHold::Policy::FreeRun; };
  hardcopy_hooks.changed = [this] { session_->strip().set_hardcopy(hardcopy_->strip_text()); };
  hardcopy_hooks.done = [this](control::Hardcopy::Outcome o, const std::string& bytes,
                               const std::string& why) { hardcopy_end_->take(o, bytes, why); };
  hardcopy_ = std::make_unique<control::Hardcopy>(*engine_, std::move(hardcopy_hooks));
  session_->continuous().read_nothing_while([this](pc::Machine&) { return hardcopy_->busy(); });
  if (script_) script_->wait_while([this] { return hardcopy_->busy(); });
  if (run_out_) run_out_->wait_while([this] { return hardcopy_->busy(); });
  // --send-ref: each saved read goes to its memory at the first key wait.
  for (const Options::SendRef& send : opt_.send_refs) {
    std::string why = "nothing is sent to the instrument with --free-run";
    if (!own_ || !own_->send(send.file, send.ref, &why)) {
      std::fprintf(stderr, "tdsview: --send-ref: %s\n", why.c_str());
      failed_ = kExitUsage;
      return;
    }
  }
}

// The panel's rows of the setup kept: the memory to use, *SAV and *RCL with it, and the last
// whole read's setup put back (then read).
void Viewer::add_setup_rows(ui::ControlPanel& panel) {
  using Row = ui::ControlPanel::ExtraRow;
  panel.add_row(Row{"Setup memory", [this] { return std::to_string(setup_memory_); },
                    [this](int step) {
                      const int n = int(control::kSetupMemories);
                      setup_memory_ = unsigned((int(setup_memory_) - 1 + step % n + n) % n) + 1;
                    },
                    {}});
  panel.add_row(Row{"Save setup", [this] { return "Enter: into " + std::to_string(setup_memory_); },
                    {}, [this] { keeper_->save_memory(setup_memory_); }});
  panel.add_row(Row{"Recall setup", [this] { return "Enter: from " + std::to_string(setup_memory_); },
                    {}, [this] { keeper_->recall_memory(setup_memory_); }});
  const auto last_setup = [this]() -> const records::ChannelRecord* {
    const LastRead::Complete* c = last_read_->complete();
    return c && !c->records.empty() && !c->records.front().setup.empty() ? &c->records.front()
                                                                          : nullptr;
  };
  panel.add_row(Row{"Restore setup",
                    [last_setup] {
                      const records::ChannelRecord* r = last_setup();
                      if (!r) return std::string("no read's yet");
                      char at[32];
                      std::snprintf(at, sizeof at, "Enter: %02d:%02d:%02d's", r->read_at.hour,
                                    r->read_at.minute, r->read_at.second);
                      return std::string(at);
                    },
                    {},
                    [this, last_setup] {
                      const records::ChannelRecord* r = last_setup();
                      control::SetupText setup;
                      std::string why;
                      if (!r) {
                        report_->say("no read with the instrument's setup to restore yet");
                      } else if (!control::SetupText::parse(r->setup, &setup, &why)) {
                        report_->say("the last read's setup is none: " + why);
                      } else {
                        keeper_->restore(std::move(setup),
                                         "the read of " + records::stamp_text(r->read_at), true);
                      }
                    }});
}

bool Viewer::restore_setup(const std::string& path, std::string* why) {
  if (!keeper_) {
    *why = "the instrument is not set in this run (--free-run, or a saved read shown again)";
    return false;
  }
  control::SetupText setup;
  std::string origin;
  if (!load_setup_file(path, &setup, &origin, why)) return false;
  keeper_->restore(std::move(setup), origin, true);
  return true;
}

bool Viewer::setup_memory(bool save, unsigned memory, std::string* why) {
  if (!keeper_) {
    *why = "the instrument is not set in this run (--free-run, or a saved read shown again)";
    return false;
  }
  if (memory < 1 || memory > control::kSetupMemories) {
    *why = "the instrument's setup memories are 1 to " + std::to_string(control::kSetupMemories);
    return false;
  }
  if (save)
    keeper_->save_memory(memory);
  else
    keeper_->recall_memory(memory);
  return true;
}

std::vector<pc::PollHook*> Viewer::poll_order() {
  std::vector<pc::PollHook*> hooks;
  const auto add = [&hooks](pc::PollHook* h) {
    if (h) hooks.push_back(h);
  };
  add(instrument_wait_.get());
  add(wait_shown_.get());
  add(not_found_.get());
  add(last_read_.get());
  if (opt_.has_keys) add(script_.get());
  add(&session_->continuous());   // after the script: its keys come before the continuous reads'
  add(&session_->magnify_mouse());
  add(lost_line_.get());
  add(reply_limit_.get());
  if (opt_.headless && !opt_.repeat) add(run_out_.get());
  add(window_.get());
  add(colours_.get());
  add(title_.get());
  add(read_stop_.get());
  add(clear_.get());
  add(setup_.get());
  add(identity_.get());
  add(lock_.get());
  add(measure_.get());
  add(keeper_.get());   // before the hold: a key it gives back goes to the hold first
  if (own_) add(&own_->client());
  // Before the hold, so that a request goes before the read key the continuous reads press.
  add(instrument_control_.get());
  add(hold_.get());
  add(zoom_.get());
  add(still_.get());
  add(hardcopy_.get());
  for (pc::PollHook* h : seams_.extra_hooks) add(h);
  return hooks;
}

// Every way the program ends goes through the report, once a held acquisition runs again.
// The recording's last line is ended (and a failure to do so reported) before the end. A
// window leaves what it remembers.
int Viewer::end_run(int code) {
  hardcopy_->release_at_exit(*machine_);   // a print under way aborted, before anything else
  zoom_->release_at_exit(*machine_);   // the whole record as the range, first of all
  hold_->release_at_exit(*machine_);
  if (lock_) {
    const std::string said = lock_->release_at_exit(*machine_);
    if (!said.empty()) report_->note(said);
  }
  if (recorder_) recorder_->finish();
  logger_->finish_run();
  if (logger_->any_failed()) report_->read_failed();
  if (code == 2) not_found_->report_now();
  if (window_ && !settings_file_.empty()) {
    chosen_.colour_scheme = activity_->found() ? int(ColorMode) : 0;
    // The window's size is the user's unless --scale gave it for this run.
    if (opt_.scale == 0) {
      WindowSize own;
      chosen_.window_known = true;
      if (window_->own_size(&own.width, &own.height, &own.full_screen)) chosen_.window = own;
    }
    const Settings keep = to_remember(remembered_, chosen_);
    std::string why;
    if ((keep != remembered_ || remembered_.outdated) && !write_settings(settings_file_, keep, &why))
      std::fprintf(stderr, "tdsview: cannot remember the settings: %s\n", why.c_str());
  }
  return report_->end(code);
}

int Viewer::run() {
  if (failed_) return *failed_;
  return end_run(tdsview_main());
}

}  // namespace host
