// The simulated TDS2024 as its serial port sees it: the protocol engine. It takes the PC's
// characters and break edges, answers queries, follows set commands and puts its answers on
// the line at its own baud rate, parity and terminator, bit by bit, so that a PC at other
// settings receives what a real UART would: garbage, parity and framing errors, or nothing.
//
// Time is not read from any clock: every call carries the time it happens at (t_ns, on one
// monotonic scale), and calls come in non-decreasing time.
//
// What it does:
//  - After a break of at least one character time ends (or when tdssim takes what a pty
//    shows for one, see sim/pty_break.h) it clears its input and pending output and, after the reply delay,
//    answers "DCL", a NUL byte and its terminator.
//  - Commands end with CR, LF, CR LF or LF CR, as the scenario accepts (whatever its transmit
//    terminator, which ends only its own answers); several commands may
//    share a line, split by ";". Headers are case-insensitive in their short or long forms.
//  - *IDN? answers "TEKTRONIX,<model>,<serial>,<firmware>" as the scenario's identity gives
//    them. A model of the family with two channels has no CH3 and CH4: SELect? names CH1,
//    CH2, MATH, REFA and REFB alone, and a command or query of CH3 or CH4 is an error.
//  - LOCk ALL|NONe, UNLock ALL and LOCk? (":LOCK ALL", ":LOCK NONE"): the front panel's lock.
//  - MEASUrement:IMMed:SOUrce CH<n>, :TYPe FREQuency|PERIod|PK2pk|MEAN|CRMs|MINImum|MAXImum|
//    RISe|FALL|PWIdth|NWIdth, their queries and :VALue?: its own measurement of its true
//    signal (sim/immediate_measurement.h), 9.9E37 where it has none.
//  - Queries: SELect?, CH<n>?, HORizontal?, HORizontal:MAIn?, TRIGger?, TRIGger:MAIn?,
//    TRIGger:MAIn:EDGE:SOUrce?, TRIGger:MAIn:LEVel?, DATa:SOUrce?, DATa:ENCdg?, DATa:STARt?,
//    DATa:STOP?, CURVe?,
//    RS232?, RS232:BAUd?, RS232:PARity?, RS232:TRANsmit:TERMinator?, RS232:HARDFlagging?,
//    RS232:SOFTFlagging?. Each answer is one line ended by the terminator; CURVe? gives
//    ":CURVE #42500", 2500 samples and the terminator, and nothing for a channel it does
//    not display; with a part of the record set (DATa:STARt, DATa:STOP, points 1 to 2500,
//    either way round) it sends that part only, with its own length: ":CURVE #3250".
//    In peak detect the points are the pairs' bytes, minimum before maximum. In scan mode
//    (sim/acquisition.h) the invalid points hold 0, the centre line, as no acquisition's.
//  - Set commands (no reply): DATa:SOUrce CH<n>, DATa:ENCdg RIBinary|RPBinary|ASCIi,
//    DATa:STARt <n>, DATa:STOP <n> (any number form, rounded and held to 1..2500),
//    RS232:BAUd <rate>, RS232:PARity NONe|ODD|EVEN, RS232:TRANsmit:TERMinator CR|LF|CRLF|LFCR,
//    RS232:HARDFlagging ON|OFF, RS232:SOFTFlagging ON|OFF. Line settings take effect from
//    the character after the line that set them.
//  - Acquisitions (sim/acquisition.h): ACQuire?, ACQuire:STATE?, :STOPAfter?, :MODe?,
//    :NUMAVg?, :NUMACq?; ACQuire:STATE RUN|ON|STOP|OFF|<n>, :STOPAfter RUNSTop|SEQuence,
//    :MODe SAMple|PEAKdetect|AVErage, :NUMAVg 4|16|64|128. CURVe? sends what the display
//    shows at that moment: the last acquisition complete (an average of the last NUMAVG in
//    average mode; 1250 minimum, maximum pairs in peak detect). WFMPre? and its fields
//    (WFMPre:PT_Fmt? says Y, or ENV in peak detect; also as WFMPre:CH<n>:PT_Fmt?). *OPC?
//    answers "1", after a single sequence under way is complete (or stopped).
//  - Compound lines: a part without a leading colon keeps the path of the part before it
//    (ACQ:MODE AVE;NUMAVG 64); the answers of a line's queries go out as one message, joined
//    by ";" (a block goes out on its own).
//  - HEADer ON|OFF and VERBose ON|OFF (and their queries) set how answers are worded: headers
//    off, the values alone ("1;1;0;0;..."); verbose off, short keywords (":CURV #42500").
//    DATa:WIDth 1|2 (width 2 adds a zero low byte to every point); DATa INIT: source CH1,
//    the whole record, one byte a point, RIBinary. All of it is kept until changed, also
//    across viewers (tdssim serves one instrument for every connection).
//  - A WFMPre query of a source that is not displayed gets no answer at all, and event 2244;
//    an unknown command, event 113. *ESR?, EVMsg? (one event), ALLEv? (all), *CLS.
//  - SET? and *LRN?: the whole setup as the set commands that restore it, always with
//    headers; *SAV n keeps it in memory n (1 to 10), *RCL n sends it back; a number out of
//    range is event 222 and changes nothing, a memory never saved event 200.
//  - TRIGger:MAIn:MODe AUTO|NORMal and its query: in NORMal no acquisition completes without
//    a trigger; TRIGger FORCe completes one at once.
//  - After RS232:BAUd the module switches speed for the scenario's line.switch_ms and
//    discards what arrives meanwhile.
//  - RS232:HARDFlagging ON: it sends only while its CTS is on (the PC's RTS, where the
//    cable carries it); what it has to send waits meanwhile, answers begun go on.
//    Its input is not held back: the PC does no flow control.
//  - The front-panel settings (sim/settings_commands.h): each channel's scale, position,
//    coupling, bandwidth limit, invert and probe, the time base and its position, the
//    trigger's level, source and slope, TRIGger:STATE?, AUTOSet EXECute; a value out of range
//    is refused with event 222, one the command does not take with 224.
//  - The math trace and the reference memories REFA to REFD (sim/references.h): DATa:SOUrce
//    MATH|REFx, then WFMPre? (and its fields) and CURVe? with that waveform's own scaling;
//    math only while shown (SELect:MATH), an empty memory never: no answer, event 2244.
//    MATH:DEFINE and its query; DATa:DESTination REFx, the WFMPre set commands and CURVe with
//    a block (or ASCII points) store a waveform there; one whose points are not the NR_PT
//    sent before it is refused whole (an execution error).
//  - The hardcopy (sim/hardcopy.h): the screen as sim/screen_image.h draws it, sent over the
//    line on HARDCopy STARt with HARDCopy:PORT RS232.
//  - Unknown commands, bad arguments and characters received with errors are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pc/serial_backend.h"
#include "sim/acquisition.h"
#include "sim/command_input.h"
#include "sim/fault_plan.h"
#include "sim/hardcopy.h"
#include "sim/recording.h"
#include "sim/references.h"
#include "sim/replies.h"
#include "sim/scenario.h"
#include "sim/settings_commands.h"
#include "sim/signals.h"
#include "sim/uart_wire.h"

namespace sim {

struct Command;

// A waveform block the instrument answered with: which record it holds.
struct SentBlock {
  size_t channel = 0;        // 0 to 3
  uint64_t acquisition = 0;  // the generator's acquisition number
  Record samples{};          // the whole record shown
  size_t first = 0;          // the part sent: points [first, first + points)
  size_t points = kRecordLength;
  // Scan mode: the points of the record that are invalid (the blanked moving cursor, and
  // what a run's first sweep has not written yet), whatever they hold.
  std::vector<AcquisitionSystem::Points> invalid;
};

enum class Encoding { RIBinary, RPBinary, ASCII };
// As DATa:ENCdg? and SET? name it: "RIBINARY".
const char* encoding_name(Encoding e);

class Instrument {
 public:
  explicit Instrument(const Scenario& s);
  // Its parts keep references to one another.
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  void line_break(bool on, uint64_t t_ns);
  void set_pc_line(const pc::LineSettings& line);
  void receive(uint8_t byte, uint64_t t_ns);
  bool transmit(uint64_t t_ns, pc::RxChar* out);
  void pc_port_opened(uint64_t t_ns);
  // The PC's RTS, which a full cable brings to the instrument's CTS (on unless told).
  void set_pc_rts(bool on) { pc_rts_ = on; }
  // The viewer has gone: what it sent and what was on its way to it are dropped, so that
  // the next one finds a quiet line (a hardcopy under way too).
  void pc_port_closed(uint64_t t_ns) {
    hardcopy_.abort();
    print_until_ns_ = 0;
    device_clear(t_ns);
  }

  // Its own line settings now (8 data bits, 1 stop bit).
  pc::LineSettings line() const { return pc::LineSettings{link_.baud, 8, 1, link_.parity}; }
  // The line carries every character `pace` times faster than the baud rates say, in both
  // directions, with the settings, replies and faults as they are: a line in memory that
  // no cable paces (a saved read served from its files). 1, a cable's pace, unless set.
  static constexpr uint32_t kMaxLinePace = 1000;
  // Setup memories, *SAV and *RCL 1 to 10.
  static constexpr size_t kSetupMemories = 10;
  void set_line_pace(uint32_t pace);
  const LinkSettings& link() const { return link_; }
  const pc::LineSettings& pc_line() const { return pc_line_; }
  size_t data_source() const { return data_source_; }
  Encoding encoding() const { return encoding_; }
  // The whole setup at `t_ns` as SET? answers it (with long keywords when VERBose is on).
  std::string whole_setup(uint64_t t_ns) { return setup_text(t_ns, numbers(false)); }
  // Waveform blocks answered so far.
  uint64_t blocks_sent() const { return blocks_sent_; }
  // The acquisition system (its state at a time: running, count, what is shown).
  AcquisitionSystem& acquisition() { return acq_; }
  const SignalGenerator& signals() const { return signals_; }
  const Scenario& scenario() const { return s_; }
  // LOCk ALL: the front panel takes no control until UNLock ALL or LOCk NONe.
  bool panel_locked() const { return panel_locked_; }
  // Answers as `replay` recorded them in place of its own (tdssim --replay); set commands
  // still change its line settings. Null: its own answers.
  void replay_from(Replay* replay) { replay_ = replay; }
  // Told of every waveform block when it is answered.
  void on_block(std::function<void(const SentBlock&)> observer) { observer_ = std::move(observer); }
  // The screen as it shows now, as its hardcopy prints it.
  ScreenImage screen(uint64_t t_ns);
  // Told of every hardcopy sent over the line when it starts: the screen and its file.
  void on_hardcopy(std::function<void(const ScreenImage&, const std::string&)> observer) {
    hardcopy_observer_ = std::move(observer);
  }
  const Hardcopy& hardcopy() const { return hardcopy_; }
  // The earliest time at which a call may have something new (a character for the PC, a
  // command to run); kNever when nothing is under way.
  uint64_t next_event_ns() const;
  // Whether characters are still on their way to the PC.
  bool sending() const;
  // When the last character it has put on the line so far has left it (0: none yet).
  uint64_t sending_until_ns() const;

 private:
  // The settings as the wire carries them, at the line's pace.
  pc::LineSettings on_wire(pc::LineSettings l) const;
  pc::LineSettings own_wire() const { return on_wire(line()); }
  pc::LineSettings pc_wire() const { return on_wire(pc_line_); }
  void advance(uint64_t t_ns);
  void take_char(const Decoded& d);
  // The answer of one line's queries, built as they run.
  struct Message {
    std::string text;
    bool started = false;
    bool faulty = false;
    uint64_t at_ns = 0;     // not before this (a pending *OPC?)
  };
  void run_line(const std::string& line, uint64_t t_ns);
  bool run_command(const Command& c, uint64_t t_ns, Message* m);
  bool run_query(const Command& c, uint64_t t_ns, Message* m);
  bool run_acquire_query(const Command& c, uint64_t t_ns, Message* m);
  bool run_set(const Command& c, uint64_t t_ns);
  bool run_acquire_set(const Command& c, uint64_t t_ns);
  // Its identity and its front panel's lock (sim/identity_commands.cpp).
  bool run_identity_query(const Command& c, Message* m);
  bool run_panel_set(const Command& c);
  // Its own measurement of what it acquires (sim/immediate_measurement.cpp).
  bool run_measurement_query(const Command& c, uint64_t t_ns, Message* m);
  bool run_measurement_set(const Command& c);
  // A reply joined to the line's message.
  bool add_reply(Message* m, const Reply& r);
  // The parts of a command line, each in the path of the one before; with no message (a
  // replay, a recalled setup) the set commands alone.
  void run_parts(const std::string& line, uint64_t t_ns, Message* m);
  // The whole setup (sim/setup_commands.cpp): SET? and *LRN?, *SAV and *RCL.
  bool run_setup_query(const Command& c, uint64_t t_ns, Message* m);
  bool run_setup_set(const Command& c, uint64_t t_ns);
  std::string setup_text(uint64_t t_ns, const NumberStyle& n);
  void flush(Message* m, uint64_t t_ns);
  // Starts the next reply of the message (";" after the first); whether it is faulty.
  bool open_part(Message* m);
  // A stop ends the single sequence that a pending *OPC? waits for: its answer goes now.
  void release_pending(uint64_t t_ns);
  // Puts an answer on the line after the reply delay; false when the faults left nothing.
  bool send_answer(const std::string& body, bool faulty, uint64_t t_ns);
  void send_bytes(const std::vector<OutByte>& bytes, uint64_t t_ns);
  void answer_curve(uint64_t t_ns);
  // ":CURVE #42500" and the points, in the data encoding and width set now.
  std::string curve_text(const int8_t* samples, size_t points) const;
  // The math trace and the reference memories (sim/references.cpp): DATa:SOUrce MATH|REFx,
  // their WFMPre? and CURVe?, DATa:DESTination, the incoming preamble and CURVe <block>.
  bool run_waveform_query(const Command& c, uint64_t t_ns, Message* m);
  bool run_waveform_set(const Command& c);
  void answer_waveform_curve(uint64_t t_ns);
  // The waveform of source 4 (math) to 8 (REFD) as it stands; nothing when there is none
  // to send (math not shown, a memory empty).
  std::optional<StoredWaveform> own_waveform(size_t source, uint64_t t_ns);
  void device_clear(uint64_t t_ns);
  // What is on its way to the PC from `from_ns` on is dropped, a hardcopy's excepted.
  void cancel_output(uint64_t from_ns);
  void wake_up(uint64_t t_ns);
  // An endless sender keeps its line busy ahead of `t_ns`.
  void keep_talking(uint64_t t_ns);
  // A hardcopy under way keeps its output buffer full ahead of `t_ns` (answers meanwhile
  // wait in held_out_ until it is over).
  void keep_printing(uint64_t t_ns);
  void start_hardcopy(uint64_t t_ns);
  NumberStyle numbers(bool faulty) const;

  Scenario s_;
  SignalGenerator signals_;
  FaultPlan faults_;
  LinkSettings link_;
  pc::LineSettings pc_line_;
  uint64_t reply_delay_ns_;
  uint32_t pace_ = 1;

  Wire rx_wire_;            // PC to instrument
  WireReceiver rx_;         // the instrument's UART
  uint64_t rx_horizon_ = 0; // the PC can put nothing more on rx_wire_ before this
  bool break_on_ = false;
  uint64_t break_start_ = 0;
  CommandInput input_;

  Wire tx_wire_;            // instrument to PC
  WireReceiver tx_;         // the PC's UART

  size_t data_source_ = 0;
  Encoding encoding_ = Encoding::RIBinary;
  size_t data_start_ = 1;  // DATa:STARt and DATa:STOP, points counted from 1
  size_t data_stop_ = kRecordLength;
  unsigned data_width_ = 1;  // DATa:WIDth: bytes a point
  ReplyStyle style_;         // HEADer and VERBose
  // The event queue (EVMsg?, ALLEv?) and the standard event status register (*ESR?).
  struct Event {
    int code;
    const char* text;
  };
  std::vector<Event> events_;
  uint8_t esr_ = 0;
  void post_event(int code);
  // The setup memories (*SAV, *RCL 1 to kSetupMemories): each the setup's text as SET?
  // gives it, sent back to recall it; empty while never saved.
  std::array<std::string, kSetupMemories> setup_memories_;
  uint64_t switching_until_ns_ = 0;  // after RS232:BAUd: input discarded until then
  // Hard flagging: output waits while the instrument's CTS is off.
  bool pc_rts_ = true;
  std::vector<OutByte> held_out_;
  bool flow_held() const { return link_.hard_flagging && !(s_.cts_wired && pc_rts_); }
  AcquisitionSystem acq_;
  // The front-panel settings' commands (sim/settings_commands.h), over s_, acq_ and signals_.
  SettingsCommands settings_{s_, acq_, signals_};
  // The math trace's definition lives in s_; the memories' waveforms here.
  ReferenceMemories memories_{s_, signals_};
  uint64_t blocks_sent_ = 0;
  bool panel_locked_ = false;               // LOCk ALL
  size_t measure_source_ = 0;               // MEASUrement:IMMed:SOUrce, channel 0 to 3
  std::string measure_type_ = "FREQUENCY";  // MEASUrement:IMMed:TYPe, its long form
  // The answer of a *OPC? put on the line for when a single sequence ends, if still ahead.
  std::string pending_text_;
  bool pending_faulty_ = false;
  uint64_t pending_at_ns_ = 0;
  std::function<void(const SentBlock&)> observer_;
  Replay* replay_ = nullptr;
  // The line's drop (fault.drop_at): until when nothing reaches the instrument; whether it
  // came already.
  uint64_t drop_until_ns_ = 0;
  bool dropped_ = false;
  Hardcopy hardcopy_;
  uint64_t print_from_ns_ = 0;       // the hardcopy's first byte not before this
  uint64_t print_until_ns_ = 0;      // when the last hardcopy's last byte leaves
  std::function<void(const ScreenImage&, const std::string&)> hardcopy_observer_;
  bool talking_ = false;      // fault.endless: sending without end since its wake-up answer
  uint8_t talk_next_ = 0;
};

}  // namespace sim
