// The simulated instrument's protocol engine: line timing, command dispatch and answers.
#include "sim/instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "base/text.h"
#include "sim/command_syntax.h"

namespace sim {

namespace {

// A point of the record as DATa:STARt and DATa:STOP take it: any number form, rounded and
// held to 1..2500 as the instrument does; nothing for what is not a number.
std::optional<size_t> record_point(const std::string& a) {
  const auto n = number_argument(a);
  if (!n) return std::nullopt;
  const double v = *n;
  return static_cast<size_t>(std::clamp(std::llround(std::clamp(v, -1e9, 1e9)), 1LL,
                                        static_cast<long long>(kRecordLength)));
}

// Receiver frame of a line: start, data, parity and one stop bit.
uint64_t receive_frame_ns(const pc::LineSettings& l) {
  if (l.baud == 0) return 0;
  unsigned slots = 1u + l.data_bits + (l.parity == pc::Parity::None ? 0u : 1u) + 1u;
  return slot_offset_ns(l.baud, slots);
}

}  // namespace

const char* encoding_name(Encoding e) {
  switch (e) {
    case Encoding::RIBinary: return "RIBINARY";
    case Encoding::RPBinary: return "RPBINARY";
    case Encoding::ASCII: return "ASCII";
  }
  return "RIBINARY";
}

Instrument::Instrument(const Scenario& s)
    : s_(s),
      signals_(s),
      faults_(s.fault, s.seed),
      pc_line_(s.line()),
      reply_delay_ns_(static_cast<uint64_t>(std::llround(s.reply_delay_ms * 1e6))),
      input_(s.accepted_line_ends),
      acq_(s) {
  link_.baud = s.baud;
  link_.parity = s.parity;
  link_.terminator = s.terminator;
  link_.hard_flagging = s.hard_flagging;
  style_ = ReplyStyle{s.reply_header, s.reply_verbose};
  data_width_ = s.data_width;
  data_start_ = s.data_start;
  data_stop_ = s.data_stop;
  // A two-channel model has no CH3 and CH4 to display.
  for (size_t ch = s_.channels(); ch < s_.channel.size(); ++ch) s_.channel[ch].on = false;
}

void Instrument::post_event(int code) {
  const char* text = code == 2244                ? "Source waveform is not active"
                     : code == 113               ? "Undefined header"
                     : code == kDataOutOfRange   ? "Data out of range"
                     : code == kIllegalParameter ? "Illegal parameter value"
                                                 : "Execution error";
  if (events_.size() < 32) events_.push_back(Event{code, text});
  esr_ |= code >= 100 && code < 200 ? 0x20 : 0x10;  // command error, execution error
}

void Instrument::set_pc_line(const pc::LineSettings& line) { pc_line_ = line; }

void Instrument::set_line_pace(uint32_t pace) { pace_ = std::clamp<uint32_t>(pace, 1, kMaxLinePace); }

pc::LineSettings Instrument::on_wire(pc::LineSettings l) const {
  l.baud *= pace_;
  return l;
}

void Instrument::advance(uint64_t t_ns) {
  acq_.running(t_ns);  // its acquisitions go on in time, from the first call on
  // The PC finishes a character before it reports it, so nothing more can appear on the
  // wire earlier than one of its character times before now; during a break nothing can.
  uint64_t known = t_ns;
  if (!break_on_) {
    uint64_t f = frame_ns(pc_wire());
    known = t_ns > f ? t_ns - f : 0;
  }
  rx_horizon_ = std::max(rx_horizon_, known);
  Decoded d;
  while (rx_.next(rx_wire_, own_wire(), rx_horizon_, &d)) take_char(d);
  rx_wire_.drop_before(rx_.cursor());
  keep_printing(t_ns);
  if (!held_out_.empty() && !flow_held() && !hardcopy_.printing()) {
    // Its CTS came on, hard flagging went off, or a hardcopy is over: what waited goes now.
    std::vector<OutByte> out;
    out.swap(held_out_);
    send_bytes(out, t_ns);
  }
  keep_talking(t_ns);
}

void Instrument::keep_talking(uint64_t t_ns) {
  // Letters and digits, never a line end, always 20 ms ahead of the PC.
  constexpr uint64_t kAheadNs = 20'000'000;
  if (!talking_ || break_on_) return;
  static const char kText[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const pc::LineSettings own = own_wire();
  while (tx_wire_.busy_until() < t_ns + kAheadNs) {
    tx_wire_.send(static_cast<uint8_t>(kText[talk_next_]), own,
                  std::max(tx_wire_.busy_until(), tx_.sampled_until()));
    talk_next_ = static_cast<uint8_t>((talk_next_ + 1) % (sizeof kText - 1));
  }
}

void Instrument::keep_printing(uint64_t t_ns) {
  // The output buffer: 20 ms of the line ahead of the PC; an abort lets it run out. Hard
  // flagging holds it as it holds answers.
  constexpr uint64_t kAheadNs = 20'000'000;
  if (!hardcopy_.printing() || flow_held()) return;
  const pc::LineSettings own = own_wire();
  while (hardcopy_.printing() && tx_wire_.busy_until() < t_ns + kAheadNs) {
    const OutByte& b = hardcopy_.next();
    tx_wire_.send(b.value, own,
                  std::max({tx_wire_.busy_until(), tx_.sampled_until(), print_from_ns_}) + b.pause_ns,
                  b.spoil);
    if (!hardcopy_.printing()) print_until_ns_ = tx_wire_.busy_until();
  }
}

void Instrument::start_hardcopy(uint64_t t_ns) {
  if (hardcopy_.printing() || !hardcopy_.to_line()) return;   // elsewhere: not on this line
  const std::optional<ImageFormat> format = hardcopy_.image_format();
  if (!format) {
    post_event(200);   // a format the simulator does not draw
    return;
  }
  const ScreenImage image = screen(t_ns);
  std::string file = image_file(image, *format);
  if (hardcopy_observer_) hardcopy_observer_(image, file);
  print_from_ns_ = t_ns + reply_delay_ns_;
  // The scenario's faults touch it as any answer (fault.scope hardcopy).
  hardcopy_.start(faults_.shape(std::move(file), "", faults_.take(AnswerKind::Hardcopy)));
  keep_printing(t_ns);
}

ScreenImage Instrument::screen(uint64_t t_ns) {
  ScreenContent c;
  c.setup = &s_;
  const AcquisitionSystem::Shown shown = acq_.shown(t_ns);
  for (size_t ch = 0; ch < 4; ++ch)
    if (s_.channel[ch].on) c.traces[ch] = signals_.shown_record(ch, acq_.mode(), shown.first, shown.last);
  c.running = acq_.running(t_ns);
  c.triggered = signals_.triggered();
  c.mode = acq_.mode();
  c.numavg = acq_.numavg();
  c.trigger_index = signals_.trigger_index();
  return draw_screen(c);
}

void Instrument::take_char(const Decoded& d) {
  if (d.ch.parity_error || d.ch.framing_error) return;
  if (d.done_ns < switching_until_ns_) return;  // the module is changing its speed
  std::string text;
  if (input_.feed(d.ch.value, &text)) run_line(text, d.done_ns);
}

void Instrument::receive(uint8_t byte, uint64_t t_ns) {
  advance(t_ns);
  if (break_on_ || pc_line_.baud == 0) return;
  uint64_t f = frame_ns(pc_wire());
  uint64_t start = std::max(t_ns > f ? t_ns - f : 0, rx_.sampled_until());
  uint64_t s = rx_wire_.send(byte, pc_wire(), start);
  rx_horizon_ = std::max(rx_horizon_, s + f);
  advance(t_ns);
}

bool Instrument::transmit(uint64_t t_ns, pc::RxChar* out) {
  advance(t_ns);
  Decoded d;
  if (!tx_.next(tx_wire_, pc_wire(), t_ns, &d)) return false;
  tx_wire_.drop_before(tx_.cursor());
  *out = d.ch;
  return true;
}

void Instrument::line_break(bool on, uint64_t t_ns) {
  advance(t_ns);
  if (on) {
    if (break_on_) return;
    break_on_ = true;
    break_start_ = t_ns;
    rx_wire_.begin_space(t_ns);
    // Its UART reports the break one character time later; output stops there.
    cancel_output(std::max(t_ns + frame_ns(own_wire()), tx_.sampled_until()));
    return;
  }
  if (!break_on_) return;
  break_on_ = false;
  rx_wire_.end_space(t_ns);
  advance(t_ns);
  // A space shorter than a character is a garbled character, not a break.
  if (t_ns - break_start_ >= frame_ns(own_wire())) wake_up(t_ns);
}

void Instrument::pc_port_opened(uint64_t t_ns) {
  advance(t_ns);
  wake_up(t_ns);
}

void Instrument::device_clear(uint64_t t_ns) {
  input_.clear();
  held_out_.clear();
  pending_text_.clear();
  pending_at_ns_ = 0;
  cancel_output(std::max(t_ns, tx_.sampled_until()));
}

void Instrument::cancel_output(uint64_t from_ns) {
  // A hardcopy under way goes on, to its last byte: only HARDCopy ABOrt ends it.
  if (!hardcopy_.printing()) tx_wire_.cancel_from(std::max(from_ns, print_until_ns_));
}

void Instrument::wake_up(uint64_t t_ns) {
  device_clear(t_ns);
  std::vector<OutByte> recorded;
  if (replay_ && replay_->wake_up(&recorded)) {
    send_bytes(recorded, t_ns);
    return;
  }
  talking_ = false;
  bool faulty = faults_.take(AnswerKind::Wakeup);
  send_answer(std::string("DCL") + '\0', faulty, t_ns);
  talking_ = s_.fault.endless;
  keep_talking(t_ns);
}

NumberStyle Instrument::numbers(bool faulty) const {
  return NumberStyle{s_.mantissa_decimals, faults_.numbers(faulty)};
}

bool Instrument::send_answer(const std::string& body, bool faulty, uint64_t t_ns) {
  if (talking_) return false;   // it talks over everything, answering nothing
  std::vector<OutByte> bytes = faults_.shape(body, terminator_text(link_.terminator), faulty);
  send_bytes(bytes, t_ns);
  return !bytes.empty();
}

void Instrument::send_bytes(const std::vector<OutByte>& bytes, uint64_t t_ns) {
  if (flow_held() || hardcopy_.printing()) {
    held_out_.insert(held_out_.end(), bytes.begin(), bytes.end());
    return;
  }
  const pc::LineSettings own = own_wire();
  uint64_t at = std::max(t_ns + reply_delay_ns_, tx_.sampled_until());
  for (const OutByte& b : bytes) {
    at = std::max(at, tx_wire_.busy_until()) + b.pause_ns;
    tx_wire_.send(b.value, own, at, b.spoil);
  }
}

void Instrument::answer_curve(uint64_t t_ns) {
  if (data_source_ >= kMathSource) return answer_waveform_curve(t_ns);
  const size_t ch = data_source_;
  if (!s_.channel[ch].on) return;  // no block for a channel it does not display
  const AcquisitionSystem::Shown shown = acq_.shown(t_ns);
  SentBlock block;
  block.channel = ch;
  block.acquisition = shown.last;
  block.samples = signals_.shown_record(ch, acq_.mode(), shown.first, shown.last);
  block.invalid = acq_.scan_invalid(t_ns);
  for (const AcquisitionSystem::Points& p : block.invalid)
    for (size_t i = p.first; i < p.first + p.points; ++i) block.samples[i] = 0;
  ++blocks_sent_;
  // The part of the record that DATa:STARt and DATa:STOP name, either way round.
  block.first = std::min(data_start_, data_stop_) - 1;
  block.points = std::max(data_start_, data_stop_) - block.first;
  const std::string body = curve_text(block.samples.data() + block.first, block.points);
  bool faulty = faults_.take(AnswerKind::Curve);
  if (send_answer(body, faulty, t_ns) && observer_) observer_(block);
}

std::string Instrument::curve_text(const int8_t* samples, size_t points) const {
  std::string body = !style_.header ? "" : style_.verbose ? ":CURVE " : ":CURV ";
  if (encoding_ == Encoding::ASCII) {
    for (size_t i = 0; i < points; ++i) {
      if (i > 0) body += ',';
      body += std::to_string(samples[i] * (data_width_ == 2 ? 256 : 1));
    }
    return body;
  }
  // Width 2: the point's byte, then a zero low byte.
  const std::string length = std::to_string(points * data_width_);
  body += "#" + std::to_string(length.size()) + length;
  for (size_t i = 0; i < points; ++i) {
    int u = encoding_ == Encoding::RPBinary ? samples[i] + 128 : samples[i];
    body.push_back(static_cast<char>(static_cast<uint8_t>(u & 0xFF)));
    if (data_width_ == 2) body.push_back('\0');
  }
  return body;
}

void Instrument::run_line(const std::string& line, uint64_t t_ns) {
  // A drop of the line: this line and every one until its end never arrive.
  if (!dropped_ && !s_.fault.drop_at.empty() && base::to_upper(base::trim(line)) == base::to_upper(base::trim(s_.fault.drop_at))) {
    dropped_ = true;
    drop_until_ns_ = t_ns + static_cast<uint64_t>(s_.fault.drop_ms * 1e6);
  }
  if (t_ns < drop_until_ns_) return;
  std::vector<OutByte> recorded;
  const bool replayed = replay_ && replay_->answer(line, &recorded);
  Message m;
  m.at_ns = t_ns;
  run_parts(line, t_ns, replay_ ? nullptr : &m);
  flush(&m, t_ns);
  if (replayed) send_bytes(recorded, t_ns);
}

void Instrument::run_parts(const std::string& line, uint64_t t_ns, Message* m) {
  std::vector<std::string> path;
  for (const std::string& part : split_commands(line)) {
    Command written;
    if (!parse_command(part, &written)) continue;
    // The path of the part before, or, where that makes no command, the part as written.
    Command c = in_path(written, path);
    bool known = m ? run_command(c, t_ns, m) : (!c.query && run_set(c, t_ns));
    if (!known && c.header != written.header) {
      c = written;
      known = m ? run_command(c, t_ns, m) : (!c.query && run_set(c, t_ns));
    }
    if (!known && !replay_) post_event(113);
    if (!c.common()) path.assign(c.header.begin(), c.header.end() - 1);
  }
}

void Instrument::flush(Message* m, uint64_t t_ns) {
  if (!m->started) return;
  if (m->at_ns > t_ns) {
    // A *OPC? that waits for a single sequence: its answer is on the line for the moment
    // the sequence ends, unless a stop comes first; one whose trigger never comes waits
    // for the stop.
    pending_text_ = m->text;
    pending_faulty_ = m->faulty;
    pending_at_ns_ = m->at_ns;
  }
  if (m->at_ns != kNever) send_answer(m->text, m->faulty, m->at_ns);
  *m = Message{};
  m->at_ns = t_ns;
}

void Instrument::release_pending(uint64_t t_ns) {
  if (pending_at_ns_ == 0) return;
  const uint64_t due = pending_at_ns_;
  pending_at_ns_ = 0;
  if (due <= t_ns) return;
  tx_wire_.cancel_from(std::max(t_ns, tx_.sampled_until()));
  send_answer(pending_text_, pending_faulty_, t_ns);
}

bool Instrument::open_part(Message* m) {
  if (!m->started) {
    m->started = true;
    m->faulty = faults_.take(AnswerKind::Reply);
  } else {
    m->text += ';';
  }
  return m->faulty;
}

bool Instrument::run_command(const Command& c, uint64_t t_ns, Message* m) {
  return c.query ? run_query(c, t_ns, m) : run_set(c, t_ns);
}

bool Instrument::run_query(const Command& c, uint64_t t_ns, Message* m) {
  // A text reply joins the line's message; whether the message is faulty is known before
  // its first reply is built, since faults change number forms and fields.
  auto reply = [&](auto build) {
    const bool faulty = open_part(m);
    m->text += render(build(numbers(faulty)), faults_.missing_keyword(faulty), style_);
    return true;
  };
  if (run_waveform_query(c, t_ns, m)) return true;
  const int ch = c.header.size() == 1 ? channel_word(c.header[0], s_.channels()) : -1;
  if (ch >= 0)
    return reply([&](const NumberStyle& n) { return channel_reply(s_, static_cast<size_t>(ch), n); });
  if (run_identity_query(c, m) || run_measurement_query(c, t_ns, m)) return true;
  if (header_is(c, "SELect"))
    return reply([&](const NumberStyle&) { return select_reply(s_); });
  if (header_is(c, "HORizontal"))
    return reply([&](const NumberStyle& n) { return horizontal_reply(s_, n); });
  if (header_is(c, "HORizontal:MAIn"))
    return reply([&](const NumberStyle& n) { return horizontal_main_reply(s_, n); });
  if (header_is(c, "TRIGger") || header_is(c, "TRIGger:MAIn"))
    return reply([&](const NumberStyle& n) { return trigger_reply(s_, n); });
  if (header_is(c, "TRIGger:MAIn:EDGE:SOUrce"))
    return reply([&](const NumberStyle&) { return trigger_source_reply(s_); });
  if (header_is(c, "TRIGger:MAIn:LEVel"))
    return reply([&](const NumberStyle& n) { return trigger_level_reply(s_, n); });
  if (header_is(c, "DATa:SOUrce"))
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"SOURCE", "CH" + std::to_string(data_source_ + 1)}}};
    });
  if (header_is(c, "DATa:ENCdg"))
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"ENCDG", encoding_name(encoding_)}}};
    });
  if (header_is(c, "DATa:STARt"))
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"START", std::to_string(data_start_)}}};
    });
  if (header_is(c, "DATa:STOP"))
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"STOP", std::to_string(data_stop_)}}};
    });
  if (header_is(c, "DATa:WIDth"))
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"WIDTH", std::to_string(data_width_)}}};
    });
  if (header_is(c, "HEADer") || header_is(c, "VERBose")) {
    const bool header = header_is(c, "HEADer");
    const bool on = header ? style_.header : style_.verbose;
    return reply([&](const NumberStyle&) {
      return Reply{"", {{header ? ":HEADER" : ":VERBOSE", on ? "1" : "0"}}};
    });
  }
  if (header_is(c, "TRIGger:MAIn:MODe"))
    return reply([&](const NumberStyle&) {
      return Reply{":TRIGGER:MAIN", {{"MODE", s_.acquire.normal_trigger ? "NORMAL" : "AUTO"}}};
    });
  if (header_is(c, "*ESR")) {
    const uint8_t esr = esr_;
    esr_ = 0;
    return reply([&](const NumberStyle&) { return Reply{std::to_string(esr), {}}; });
  }
  if (header_is(c, "EVMsg") || header_is(c, "ALLEv")) {
    const bool all = header_is(c, "ALLEv");
    std::string text;
    size_t taken = 0;
    for (const Event& e : events_) {
      if (taken > 0) text += ",";
      text += std::to_string(e.code) + ",\"" + e.text + "\"";
      if (++taken == 1 && !all) break;
    }
    if (taken == 0) text = "0,\"No events to report - queue empty\"";
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(taken));
    return reply([&](const NumberStyle&) {
      return Reply{"", {{all ? ":ALLEV" : ":EVMSG", text}}};
    });
  }
  if (header_is(c, "CURVe")) {
    flush(m, t_ns);  // a block is arbitrary data: it goes out on its own
    answer_curve(t_ns);
    return true;
  }
  const BlockFormat format{encoding_ == Encoding::ASCII, encoding_ == Encoding::RPBinary,
                           data_width_};
  // A preamble of a source that is not displayed: no answer at all, and an event.
  auto not_displayed = [&](size_t source) {
    if (s_.channel[source].on) return false;
    post_event(2244);
    return true;
  };
  if (header_is(c, "WFMPre")) {
    if (not_displayed(data_source_)) return true;
    return reply([&](const NumberStyle& n) {
      return preamble_reply(s_, data_source_, acq_.mode(), format, n);
    });
  }
  if (!c.header.empty() && mnemonic_is(c.header[0], "WFMPre") &&
      (c.header.size() == 2 ||
       (c.header.size() == 3 && channel_word(c.header[1], s_.channels()) >= 0))) {
    const bool named = c.header.size() == 3;
    const size_t source =
        named ? static_cast<size_t>(channel_word(c.header[1], s_.channels())) : data_source_;
    const std::string field = c.header.back();
    if (not_displayed(source)) return true;
    const std::pair<const char*, const char*> fields[] = {
        {"BYT_Nr", "BYT_NR"}, {"BIT_Nr", "BIT_NR"}, {"ENCdg", "ENCDG"},  {"BN_Fmt", "BN_FMT"},
        {"BYT_Or", "BYT_OR"}, {"NR_Pt", "NR_PT"},   {"WFId", "WFID"},    {"PT_Fmt", "PT_FMT"},
        {"XINcr", "XINCR"},   {"PT_Off", "PT_OFF"}, {"XZEro", "XZERO"},  {"XUNit", "XUNIT"},
        {"YMUlt", "YMULT"},   {"YZEro", "YZERO"},   {"YOFf", "YOFF"},    {"YUNit", "YUNIT"}};
    for (const auto& f : fields) {
      const char* name = f.second;
      if (mnemonic_is(field, f.first))
        return reply([&](const NumberStyle& n) {
          return preamble_field_reply(s_, source, acq_.mode(), format, n, name,
                                      named ? c.header[1] + ":" : "");
        });
    }
    return false;
  }
  if (settings_.query(c, t_ns, numbers(false)))
    return reply([&](const NumberStyle& n) { return *settings_.query(c, t_ns, n); });
  if (run_acquire_query(c, t_ns, m)) return true;
  if (run_setup_query(c, t_ns, m)) return true;
  if (Reply r; hardcopy_.query(c, &r)) return reply([&](const NumberStyle&) { return r; });
  if (header_is(c, "RS232"))
    return reply([&](const NumberStyle&) { return rs232_reply(link_); });
  const std::pair<const char*, const char*> rs232_fields[] = {
      {"RS232:BAUd", "BAUD"},
      {"RS232:PARity", "PARITY"},
      {"RS232:TRANsmit:TERMinator", "TRANSMIT:TERMINATOR"},
      {"RS232:HARDFlagging", "HARDFLAGGING"},
      {"RS232:SOFTFlagging", "SOFTFLAGGING"}};
  for (const auto& f : rs232_fields) {
    const char* field = f.second;   // a named copy: lambdas cannot capture bindings in C++17
    if (header_is(c, f.first))
      return reply([&](const NumberStyle&) { return rs232_field_reply(link_, field); });
  }
  return false;
}

bool Instrument::run_acquire_query(const Command& c, uint64_t t_ns, Message* m) {
  if (!s_.acquire.answers) return false;  // an older firmware: no answer at all
  auto text = [&](const Reply& r) {
    const bool faulty = open_part(m);
    m->text += render(r, faults_.missing_keyword(faulty), style_);
    return true;
  };
  if (header_is(c, "*OPC")) {
    const uint64_t done = acq_.sequence_done_ns(t_ns);
    m->at_ns = done == AcquisitionSystem::kNoAcquisition ? kNever : std::max(m->at_ns, done);
    return text(Reply{"1", {}});
  }
  AcquireState a;
  a.running = acq_.running(t_ns);
  a.stop_after_sequence = acq_.stop_after_sequence();
  a.mode = acq_.mode();
  a.numavg = acq_.numavg();
  a.numacq = acq_.numacq(t_ns);
  if (header_is(c, "ACQuire")) return text(acquire_reply(a));
  const std::pair<const char*, const char*> fields[] = {{"ACQuire:STATE", "STATE"},
                                                         {"ACQuire:STOPAfter", "STOPAFTER"},
                                                         {"ACQuire:MODe", "MODE"},
                                                         {"ACQuire:NUMAVg", "NUMAVG"},
                                                         {"ACQuire:NUMACq", "NUMACQ"}};
  for (const auto& [pattern, field] : fields)
    if (header_is(c, pattern)) return text(acquire_field_reply(a, field));
  return false;
}

bool Instrument::run_acquire_set(const Command& c, uint64_t t_ns) {
  if (!s_.acquire.answers) return false;
  const std::string& a = c.argument;
  if (header_is(c, "ACQuire:STATE")) {
    bool run;
    if (mnemonic_is(a, "RUN") || a == "ON") run = true;
    else if (mnemonic_is(a, "STOP") || a == "OFF") run = false;
    else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos)
      run = a.find_first_not_of('0') != std::string::npos;
    else return false;
    acq_.set_running(run, t_ns);
    if (!run) release_pending(t_ns);
    return true;
  }
  if (header_is(c, "ACQuire:STOPAfter")) {
    if (mnemonic_is(a, "RUNSTop")) acq_.set_stop_after_sequence(false, t_ns);
    else if (mnemonic_is(a, "SEQuence")) acq_.set_stop_after_sequence(true, t_ns);
    else return false;
    return true;
  }
  if (header_is(c, "ACQuire:MODe")) {
    if (mnemonic_is(a, "SAMple")) acq_.set_mode(AcquireMode::Sample, t_ns);
    else if (mnemonic_is(a, "PEAKdetect")) acq_.set_mode(AcquireMode::PeakDetect, t_ns);
    else if (mnemonic_is(a, "AVErage")) acq_.set_mode(AcquireMode::Average, t_ns);
    else post_event(kIllegalParameter);
    return true;
  }
  if (header_is(c, "ACQuire:NUMAVg")) {
    for (unsigned n : {4u, 16u, 64u, 128u})
      if (a == std::to_string(n)) {
        acq_.set_numavg(n, t_ns);
        return true;
      }
    post_event(kIllegalParameter);
    return true;
  }
  return false;
}

bool Instrument::add_reply(Message* m, const Reply& r) {
  const bool faulty = open_part(m);
  m->text += render(r, faults_.missing_keyword(faulty), style_);
  return true;
}

bool Instrument::run_set(const Command& c, uint64_t t_ns) {
  if (run_acquire_set(c, t_ns) || run_panel_set(c) || run_measurement_set(c)) return true;
  if (run_setup_set(c, t_ns)) return true;
  Hardcopy::Action action;
  if (hardcopy_.set(c, &action)) {
    if (action == Hardcopy::Action::Start) start_hardcopy(t_ns);
    if (action == Hardcopy::Action::Abort) {
      hardcopy_.abort();
      print_until_ns_ = 0;   // what the buffer still holds, a device clear takes away
      keep_printing(t_ns);
    }
    return true;
  }
  if (run_waveform_set(c)) return true;
  int refused = 0;
  if (settings_.set(c, t_ns, &refused)) {
    if (refused) post_event(refused);
    return true;
  }
  const std::string& a = c.argument;
  auto on_off_word = [](const std::string& w, bool* out) {
    if (w == "ON" || w == "1") *out = true;
    else if (w == "OFF" || w == "0") *out = false;
    else return false;
    return true;
  };
  if (header_is(c, "HEADer")) return on_off_word(a, &style_.header);
  if (header_is(c, "VERBose")) return on_off_word(a, &style_.verbose);
  if (header_is(c, "*CLS")) {
    events_.clear();
    esr_ = 0;
    return true;
  }
  if (header_is(c, "DATa") && mnemonic_is(a, "INIT")) {
    data_source_ = 0;
    data_start_ = 1;
    data_stop_ = kRecordLength;
    data_width_ = 1;
    encoding_ = Encoding::RIBinary;
    return true;
  }
  if (header_is(c, "DATa:WIDth")) {
    if (a != "1" && a != "2") return false;
    data_width_ = a == "1" ? 1 : 2;
    return true;
  }
  if (header_is(c, "TRIGger:MAIn:MODe")) {
    if (mnemonic_is(a, "AUTO")) s_.acquire.normal_trigger = false;
    else if (mnemonic_is(a, "NORMal")) s_.acquire.normal_trigger = true;
    else return false;
    acq_.set_normal_trigger(s_.acquire.normal_trigger, t_ns);
    return true;
  }
  if (header_is(c, "TRIGger") && mnemonic_is(a, "FORCe")) {
    acq_.force(t_ns);
    // A single sequence that only this trigger could end: its *OPC? answers now.
    if (pending_at_ns_ == kNever && !acq_.running(t_ns)) release_pending(t_ns);
    return true;
  }
  if (header_is(c, "DATa:SOUrce")) {
    int ch = channel_word(a, s_.channels());
    if (ch < 0) return false;
    data_source_ = static_cast<size_t>(ch);
    return true;
  }
  size_t* bound = header_is(c, "DATa:STARt") ? &data_start_
                  : header_is(c, "DATa:STOP")  ? &data_stop_
                                               : nullptr;
  if (bound) {
    const auto point = record_point(a);
    if (!point) return false;
    *bound = *point;
    return true;
  }
  if (header_is(c, "DATa:ENCdg")) {
    if (mnemonic_is(a, "RIBinary")) encoding_ = Encoding::RIBinary;
    else if (mnemonic_is(a, "RPBinary")) encoding_ = Encoding::RPBinary;
    else if (mnemonic_is(a, "ASCIi")) encoding_ = Encoding::ASCII;
    else return false;
    return true;
  }
  if (header_is(c, "RS232:BAUd")) {
    if (a.empty() || a.find_first_not_of("0123456789") != std::string::npos || a.size() > 6)
      return false;
    auto b = static_cast<uint32_t>(std::strtoul(a.c_str(), nullptr, 10));
    if (!is_baud_rate(b)) return false;
    link_.baud = b;
    switching_until_ns_ = t_ns + static_cast<uint64_t>(std::llround(s_.line_switch_ms * 1e6));
    return true;
  }
  if (header_is(c, "RS232:PARity")) {
    if (mnemonic_is(a, "NONe")) link_.parity = pc::Parity::None;
    else if (mnemonic_is(a, "ODD")) link_.parity = pc::Parity::Odd;
    else if (mnemonic_is(a, "EVEN")) link_.parity = pc::Parity::Even;
    else return false;
    return true;
  }
  if (header_is(c, "RS232:TRANsmit:TERMinator")) {
    const std::pair<const char*, Terminator> words[] = {{"CR", Terminator::CR},
                                                        {"LF", Terminator::LF},
                                                        {"CRLF", Terminator::CRLF},
                                                        {"LFCR", Terminator::LFCR}};
    for (const auto& [w, t] : words)
      if (a == w) {
        // It ends the instrument's own lines only; which line ends it takes on commands
        // stays as the scenario says (the real instrument takes all four).
        link_.terminator = t;
        return true;
      }
    return false;
  }
  bool* flag = header_is(c, "RS232:HARDFlagging")   ? &link_.hard_flagging
               : header_is(c, "RS232:SOFTFlagging") ? &link_.soft_flagging
                                                    : nullptr;
  if (flag) {
    if (a == "ON" || a == "1") *flag = true;
    else if (a == "OFF" || a == "0") *flag = false;
    else return false;
    return true;
  }
  return false;
}

uint64_t Instrument::next_event_ns() const {
  uint64_t best = kNever;
  if (pc_line_.baud != 0) {
    uint64_t e = tx_wire_.next_falling_edge(tx_.cursor());
    if (e != kNever) best = e + receive_frame_ns(pc_wire());
  }
  uint64_t e = rx_wire_.next_falling_edge(rx_.cursor());
  if (e != kNever) best = std::min(best, e + receive_frame_ns(own_wire()) + frame_ns(pc_wire()));
  return best;
}

bool Instrument::sending() const { return tx_wire_.next_falling_edge(tx_.cursor()) != kNever; }

uint64_t Instrument::sending_until_ns() const { return tx_wire_.busy_until(); }

}  // namespace sim
