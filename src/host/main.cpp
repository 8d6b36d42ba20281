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
#include "export/file_names.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/png_writer.h"
#include "host/open_read.h"
#include "host/read_ends.h"
#include "host/record_export.h"
#include "host/reference_reads.h"
#include "host/record_files.h"
#include "host/reply_watch.h"
#include "host/run_end.h"
#include "host/run_report.h"
#include "host/sim_backend.h"
#include "host/stop_signals.h"
#include "line/line_recorder.h"
#include "line/line_tap.h"
#include "line/remote_backend.h"
#include "line/traffic_decoder.h"
#include "line/tty_backend.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "sim/scenario_files.h"
#include "state/viewer_state.h"
#include "ui/activity_title.h"
#include "ui/live_session.h"
#include "ui/sdl_window.h"

namespace {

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
    if (serial::is_remote_port(opt.port) &&
        serial::parse_remote_address(opt.port, &remote, &why)) {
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
  pc::ScopedPlatform installed(machine);   // outcomes may show on the screen from now on

  SerialLine line;
  try {
    line = make_line(opt);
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
  const std::string port_label = opt.sim ? "simulated TDS2024" : opt.port;
  // Every outcome of the run is told through the report.
  host::RunReport report(opt.port);
  report.count_attempts_by(&machine);
  // The line's traffic, taken apart once, tells the window title and the strip what the
  // program is doing and the saved records what the instrument sent.
  serial::LineTap tap(*line.backend);
  serial::TrafficDecoder traffic;
  tap.add_observer(&traffic);
  ui::ActivityTitle activity(traffic);
  host::ReplyWatch replies(traffic);
  std::unique_ptr<serial::LineRecorder> recorder;
  if (!opt.record_file.empty()) {
    recorder = std::make_unique<serial::LineRecorder>(opt.record_file);
    if (!recorder->ok()) {
      report.not_written(recorder->why());
      return report.end(0);
    }
    recorder->on_failure([&report](const std::string& why) { report.not_written(why); });
    tap.add_observer(recorder.get());
  }
  pc::Uart8250 uart(clock, tap, [&report](const std::string& text) { report.line_failed(text); },
                    [&machine] { machine.note_serial_activity(); });
  machine.bus().attach(pc::Uart8250::kBase, pc::Uart8250::kPorts, uart);

  // The end of every read, told to the save and to the session.
  host::ReadEnds read_ends;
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
  save_set.view = [&views](uint16_t channels, const std::string& path, std::string* why) {
    if (!views) {
      *why = path + ": no view of the window yet";
      return false;
    }
    views->show_read(channels);
    return views->write_view(path, why);
  };
  std::unique_ptr<host::SaveAfterRead> save;
  if (!opt.save_dir.empty()) {
    save = std::make_unique<host::SaveAfterRead>(
        opt.save_dir, &replies, [&report](const std::string& png) { report.saved(png); },
        not_written, note, save_set);
    read_ends.add(host::ReadEnds::Stage::kSave, [&save](uint16_t c) { save->after_read(c); });
  }
  host::KeyScript script(opt.keys, not_written);
  if (opt.has_keys) machine.add_poll_hook(&script);
  // After the script: its keys come before the host's continuous reads.
  ui::SessionFiles files;
  files.record = [&replies](uint16_t ch) {
    return host::channel_snapshot(ch, records::Stamp{}, &replies);
  };
  files.save_now = [&](uint16_t channels) {
    std::tm now{};
    int ms = 0;
    host::local_time_now(&now, &ms);
    std::string png, why;
    std::vector<std::string> notes;
    if (!host::save_records(host::save_now_dir(opt.save_dir, std::getenv("HOME")), channels,
                            records::stamp_from_tm(now, ms), &png, &why, &replies, &notes,
                            save_set))
      return report.not_written(why);
    for (const std::string& n : notes) report.note(n);
    report.saved(png);
  };
  files.write_picture = [](const uint8_t* rgb, int width, int height, const std::string& path,
                           std::string* why) {
    return host::write_png_rgb(rgb, width, height, path, why);
  };
  auto session =
      std::make_unique<ui::LiveSession>(machine, port_label, activity, std::move(files));
  report.show_in(&activity, session.get());
  read_ends.add(host::ReadEnds::Stage::kFollow, [&session](uint16_t c) { session->on_read(c); });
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

  // Every way the program ends goes through the report.
  // The recording's last line is ended (and a failure to do so reported) before the end.
  const auto end_run = [&report, &recorder](int code) {
    if (recorder) recorder->finish();
    return report.end(code);
  };
  machine.set_exit_handler([&end_run](int code) { std::exit(end_run(code)); });

  SetupLinkAtStart = opt.setup_link;
  return end_run(tdsview_main());
}
