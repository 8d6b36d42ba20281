// The viewer as one program: the stand-in PC the options ask for (serial device or simulated
// instrument, window or headless, key script), the host's parts around the system and their
// wiring, as named members. The parts are polled at the program's waits in one order, the
// one list of poll_order(). main() parses the options and runs it; tests and benchmarks
// build the same wiring through it, on a clock of their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/acquisition_hold.h"
#include "control/device_clear.h"
#include "control/hardcopy.h"
#include "control/engine.h"
#include "control/front_panel_lock.h"
#include "control/instrument_control.h"
#include "control/instrument_identity.h"
#include "control/instrument_measurement.h"
#include "control/instrument_setup.h"
#include "control/live_zoom.h"
#include "control/read_stop.h"
#include "control/setup_keeper.h"
#include "control/still_reads.h"
#include "control/traffic_decoder.h"
#include "host/hardcopy_end.h"
#include "host/key_script.h"
#include "host/last_read.h"
#include "host/lost_line.h"
#include "host/opened_read_description.h"
#include "host/own_waveform_reads.h"
#include "host/options.h"
#include "host/read_ends.h"
#include "host/read_log.h"
#include "host/read_logger.h"
#include "host/record_export.h"
#include "host/reference_reads.h"
#include "host/remembered.h"
#include "host/reply_limit.h"
#include "host/reply_watch.h"
#include "host/run_end.h"
#include "host/run_report.h"
#include "host/settings_file.h"
#include "host/stop_signals.h"
#include "line/host_channel.h"
#include "line/line_recorder.h"
#include "line/line_tap.h"
#include "line/port_list.h"
#include "line/switchable_line.h"
#include "line/tty_backend.h"
#include "pc/clock.h"
#include "pc/framebuffer.h"
#include "pc/machine.h"
#include "pc/uart8250.h"
#include "sim/instrument.h"
#include "ui/activity_title.h"
#include "ui/detection_witness.h"
#include "ui/instrument_wait.h"
#include "ui/wait_shown.h"
#include "ui/live_session.h"
#include "ui/magnify_target.h"
#include "ui/not_found_report.h"
#include "ui/port_chooser.h"
#include "ui/sdl_window.h"

namespace host {

class Viewer {
 public:
  // What a test or a benchmark puts in place of the real ones.
  struct Seams {
    pc::Clock* clock = nullptr;   // the machine's clock; a real one when none
    // The far end of the line in place of the one the options name.
    std::unique_ptr<pc::SerialBackend> line;
    // Hooks of the test's or the benchmark's own, polled after the viewer's.
    std::vector<pc::PollHook*> extra_hooks;
    // The program's end (the run's end already told); std::exit when none.
    std::function<void(int code)> exit;
    // Where the run's report puts its stderr lines ("tdsview: ...\n"); stderr when none.
    std::function<void(const std::string& line)> err;
    // The environment: TDSVIEW_DEVICE_ROOT, XDG_CONFIG_HOME, HOME.
    std::string device_root;
    // TDSVIEW_VIRTUAL_TIME=1, for tests: a headless run on the simulated instrument in this
    // process runs on a virtual clock, which jumps to the machine's next deadline whenever
    // the program waits, and its saved reads are stamped by that clock from the run's start.
    bool virtual_time = false;
    const char* config_home = nullptr;
    const char* home = nullptr;
  };
  // The environment's seams as the process has them.
  static Seams from_environment();

  // Builds every part for the run `opt` asks for. A run that cannot start (a scenario or a
  // saved read that cannot be used, a recording that cannot be written) has said why and
  // gives its exit code in failed().
  Viewer(Options opt, Seams seams);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  std::optional<int> failed() const { return failed_; }
  // Runs the system to its end; the exit code.
  int run();

  // F12: the last read that came whole, as it stood at its end, stamped by its time; once.
  ui::SessionFiles::SaveNow save_now(std::string* png, std::string* text);
  // A restore of the instrument's setup from `path` (a setup file, or a read's CSV naming
  // one), at the next key wait, then a read; the setup memories saved and recalled. False,
  // with the reason, for a file refused (then nothing is sent), or in --free-run.
  bool restore_setup(const std::string& path, std::string* why);
  bool setup_memory(bool save, unsigned memory, std::string* why);
  control::SetupKeeper* setup_keeper() { return keeper_.get(); }
  // The port chooser's choice: it replaces the far end and the detection tries again on it.
  void take_port(const ui::PortChooser::Choice& c);

  pc::Machine& machine() { return *machine_; }
  pc::Clock& clock() { return *clock_; }
  ui::LiveSession& session() { return *session_; }
  control::AcquisitionHold& hold() { return *hold_; }
  control::LiveZoom& zoom() { return *zoom_; }
  control::StillReads& still() { return *still_; }
  serial::HostChannel& channel() { return *channel_; }
  // The system's side of the line: its observers see the program's own traffic.
  serial::LineTap& tap() { return *tap_; }
  ReadEnds& read_ends() { return read_ends_; }
  const RunReport& report() const { return *report_; }
  sim::Instrument* instrument() { return line_.instrument.get(); }

 private:
  // The far end of the serial line: the device named on the command line, or the simulated
  // instrument in this process.
  struct SerialLine {
    std::unique_ptr<sim::Instrument> instrument;
    std::unique_ptr<pc::SerialBackend> backend;
    std::vector<formats::SavedChannel> opened;   // the saved read it serves (--open)
    OpenedReadFacts opened_facts;            // its time and acquisition, as its files say
    serial::TtyBackend* tty = nullptr;       // the backend, when it is a device
  };
  // While a connection to a serial server is made, the window takes its events; a key stops
  // the attempt.
  bool keep_waiting();
  std::unique_ptr<pc::SerialBackend> port_backend(const std::string& port);
  SerialLine make_line();
  bool in_command_loop() const;
  void build();
  void build_saves();
  void build_session();
  void build_logger();
  // At the Retry/Abort prompt: the port chooser, with what went wrong on the port tried.
  void offer_ports();
  void build_window();
  void build_control();
  // The poll hooks, in the order they are polled: what the viewer waits for first, the
  // script's keys before the continuous reads', the window's before the hold, which sees
  // every read key that the script, the window or the continuous reads put in the keyboard
  // before the program does (a stopped read's rest read away just before it); live zoom and
  // the still reads after it.
  std::vector<pc::PollHook*> poll_order();
  void show_acquisition();
  // The instrument as it named itself (or as the files of a saved read shown again say):
  // kept for the saved records, in the title, the strip and the trend file.
  void show_identity(const records::InstrumentIdentity& id, const std::string& odd);
  // Q: the instrument's own measurement of `field` for the last read's channels.
  void ask_instrument_measure(const char* field);
  void add_setup_rows(ui::ControlPanel& panel);
  int end_run(int code);

  Options opt_;
  Seams seams_;
  std::optional<int> failed_;
  serial::PortScan device_scan_;
  std::string settings_file_;   // what a window remembers between runs; the command line wins
  Settings remembered_;
  Chosen chosen_;   // what the user chose in the window, remembered for the next run
  LoggerChecks checks_;   // the logger's checks of every read, until the logger takes them
  std::optional<control::SetupText> restore_;   // --restore's setup, checked, until sent
  std::string restore_origin_;

  std::unique_ptr<pc::Clock> own_clock_;
  pc::Clock* clock_ = nullptr;
  // In virtual time: the clock's reading and the time of day at the run's start.
  uint64_t virtual_start_ = 0;
  timespec virtual_start_wall_{};
  std::unique_ptr<pc::Framebuffer> screen_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::ScopedPlatform> installed_;   // outcomes may show on the screen from then on
  std::unique_ptr<ui::SdlWindow> window_;
  SerialLine line_;
  std::vector<ReferenceRead> references_;
  // The strip names what the viewer shows: the port, the simulated instrument, or the saved
  // read it serves (by its stamp, the time it was read).
  std::string port_label_;
  OpenedReadName opened_name_;
  // Every outcome of the run is told through the report.
  std::unique_ptr<RunReport> report_;
  // The line's traffic, taken apart once, tells the window title and the strip what the
  // program is doing and the saved records what the instrument sent. Its far end can change
  // when a port is chosen in the window. The host's own commands to the instrument go on
  // the line below the tap: the system's traffic above it is unchanged, and no reply of the
  // host's reaches the system's receive buffer.
  std::unique_ptr<sim::Instrument> chosen_instrument_;   // the port chooser's simulated one
  std::unique_ptr<serial::SwitchableLine> far_end_;
  std::unique_ptr<serial::HostChannel> channel_;
  std::unique_ptr<serial::LineTap> tap_;
  // What the line brought while the program looked for the instrument, said at the
  // Retry/Abort prompt.
  ui::DetectionWitness witness_;
  control::TrafficDecoder traffic_;
  std::unique_ptr<ui::ActivityTitle> activity_;
  std::unique_ptr<ReplyWatch> replies_;
  std::unique_ptr<serial::LineRecorder> recorder_;
  std::unique_ptr<ui::InstrumentWait> instrument_wait_;
  std::unique_ptr<ui::WaitShown> wait_shown_;   // a silent wait said in the title and strip
  std::unique_ptr<ui::NotFoundReport> not_found_;
  std::string line_failure_;   // the line's last failure, for line 0 while it is lost
  std::unique_ptr<pc::Uart8250> uart_;

  // The end of every read, told to the save and to the session.
  ReadEnds read_ends_;
  std::unique_ptr<LastRead> last_read_;
  SaveSet save_set_;
  std::unique_ptr<ReadLog> read_log_;   // the logger's line per read (--repeat), on stdout
  std::unique_ptr<SaveAfterRead> save_;
  std::unique_ptr<KeyScript> script_;
  std::unique_ptr<ui::LiveSession> session_;
  // Judges every read before its save and says whether it is saved (made with the session).
  std::unique_ptr<ReadLogger> logger_;
  std::unique_ptr<LostLine> lost_line_;
  // The instrument's own waveforms (B, read:, send:, --send-ref); none in --free-run.
  std::unique_ptr<OwnWaveformReads> own_;
  std::string last_saved_;   // the last read saved in this run (its screen's PNG)
  std::unique_ptr<ReplyLimit> reply_limit_;   // a logger's every wait has a limit
  std::unique_ptr<StopSignals> stop_;
  std::unique_ptr<ScriptRunOut> run_out_;
  std::unique_ptr<PressWhenReady> colours_;
  std::unique_ptr<ui::TitlePresenter> title_;

  // The host's own talk to the instrument.
  std::unique_ptr<control::Engine> engine_;
  std::unique_ptr<control::AcquisitionHold> hold_;
  std::unique_ptr<StopSignals> stop_signal_;
  std::unique_ptr<control::ReadStop> read_stop_;
  // After a logger stopped a wait, the instrument is cleared before the next read.
  std::unique_ptr<control::DeviceClear> clear_;
  std::unique_ptr<control::InstrumentSetup> setup_;
  std::unique_ptr<control::InstrumentIdentity> identity_;
  std::unique_ptr<control::FrontPanelLock> lock_;   // --lock
  std::unique_ptr<control::InstrumentMeasurement> measure_;   // Q
  // The instrument's whole setup asked before each read that may be saved, and put back.
  std::unique_ptr<control::SetupKeeper> keeper_;
  unsigned setup_memory_ = 1;   // the panel's setup memory
  ui::SystemMagnify magnify_;
  std::unique_ptr<control::LiveZoom> zoom_;
  std::unique_ptr<control::StillReads> still_;
  // What the person asks of the instrument itself (R, Y, the control panel); none in
  // --free-run.
  std::unique_ptr<control::InstrumentControl> instrument_control_;
  std::unique_ptr<HardcopyEnd> hardcopy_end_;
  std::unique_ptr<control::Hardcopy> hardcopy_;
};

}  // namespace host
