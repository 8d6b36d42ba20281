// The math trace and the reference memories as the instrument's commands reach them.
#include "sim/references.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sim/command_syntax.h"
#include "sim/instrument.h"
#include "base/text.h"

namespace sim {

namespace {

// A quoted string's text as sent, without its quotes.
std::string unquoted(std::string_view raw) {
  raw = base::trim(raw);
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
  return std::string(raw);
}

// The preamble's fields as the WFMPre commands name them.
const std::pair<const char*, const char*> kFields[] = {
    {"BYT_Nr", "BYT_NR"}, {"BIT_Nr", "BIT_NR"}, {"ENCdg", "ENCDG"},  {"BN_Fmt", "BN_FMT"},
    {"BYT_Or", "BYT_OR"}, {"NR_Pt", "NR_PT"},   {"WFId", "WFID"},    {"PT_Fmt", "PT_FMT"},
    {"XINcr", "XINCR"},   {"PT_Off", "PT_OFF"}, {"XZEro", "XZERO"},  {"XUNit", "XUNIT"},
    {"YMUlt", "YMULT"},   {"YZEro", "YZERO"},   {"YOFf", "YOFF"},    {"YUNit", "YUNIT"}};

const char* field_name(std::string_view mnemonic) {
  for (const auto& f : kFields)
    if (mnemonic_is(mnemonic, f.first)) return f.second;
  return nullptr;
}

}  // namespace

int source_word(std::string_view w) {
  if (w.size() == 3 && w[0] == 'C' && w[1] == 'H' && w[2] >= '1' && w[2] <= '4') return w[2] - '1';
  if (w == "MATH") return int(kMathSource);
  if (w.size() == 4 && w.compare(0, 3, "REF") == 0 && w[3] >= 'A' && w[3] <= 'D')
    return int(kFirstReference) + (w[3] - 'A');
  return -1;
}

std::string source_name(size_t source) {
  if (source < kMathSource) return "CH" + std::to_string(source + 1);
  if (source == kMathSource) return "MATH";
  return std::string("REF") + char('A' + (source - kFirstReference) % 4);
}

ReferenceMemories::ReferenceMemories(const Scenario& s, const SignalGenerator& signals) {
  for (size_t i = 0; i < 4; ++i) {
    const int from = s.waveforms.ref[i].from;
    if (from < 0) continue;
    StoredWaveform w = channel_waveform(s, size_t(from), signals.record(size_t(from), 1),
                                        AcquireMode::Sample);
    w.preamble.wfid = "Ref" + std::string(1, char('A' + i)) + ", " + w.preamble.wfid;
    memory_[i] = std::move(w);
  }
  incoming_ = channel_waveform(s, 0, Record{}, AcquireMode::Sample).preamble;
  incoming_.wfid.clear();
}

bool ReferenceMemories::store(std::vector<int8_t> levels) {
  if (levels.size() != incoming_.points) return false;
  StoredWaveform w{incoming_, std::move(levels)};
  if (w.preamble.wfid.empty())
    w.preamble.wfid = "Ref" + std::string(1, char('A' + destination_));
  memory_[destination_] = std::move(w);
  return true;
}

std::optional<StoredWaveform> Instrument::own_waveform(size_t source, uint64_t t_ns) {
  if (source >= kFirstReference) return memories_.memory(source - kFirstReference);
  if (source != kMathSource || !s_.waveforms.math_shown) return std::nullopt;
  const AcquisitionSystem::Shown shown = acq_.shown(t_ns);
  std::array<Record, 4> records;
  for (size_t ch = 0; ch < 4; ++ch)
    records[ch] = signals_.shown_record(ch, acq_.mode(), shown.first, shown.last);
  return math_waveform(s_, s_.waveforms.math, records, acq_.mode());
}

bool Instrument::run_waveform_query(const Command& c, uint64_t t_ns, Message* m) {
  auto reply = [&](auto build) {
    const bool faulty = open_part(m);
    m->text += render(build(numbers(faulty)), faults_.missing_keyword(faulty), style_);
    return true;
  };
  if (header_is(c, "MATH:DEFINE") || header_is(c, "MATH:DEFine"))
    return reply([&](const NumberStyle&) {
      return Reply{":MATH", {{"DEFINE", "\"" + math_definition_text(s_.waveforms.math) + "\""}}};
    });
  if (header_is(c, "DATa:DESTination"))
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"DESTINATION", source_name(kFirstReference + memories_.destination())}}};
    });
  if (header_is(c, "DATa:SOUrce") && data_source_ >= kMathSource)
    return reply([&](const NumberStyle&) {
      return Reply{":DATA", {{"SOURCE", source_name(data_source_)}}};
    });
  if (header_is(c, "CURVe") && data_source_ >= kMathSource) {
    flush(m, t_ns);   // a block goes out on its own
    answer_waveform_curve(t_ns);
    return true;
  }
  if (c.header.empty() || !mnemonic_is(c.header[0], "WFMPre")) return false;
  // WFMPre?, WFMPre:<field>? of the data source, WFMPre:<source>:<field>? of that one.
  const int named = c.header.size() == 3 ? source_word(c.header[1]) : -1;
  if (c.header.size() == 3 && named < 0) return false;
  const size_t source = named >= 0 ? size_t(named) : data_source_;
  if (source < kMathSource) return false;   // a channel's: the channels' own preamble
  const char* field = c.header.size() == 1 ? nullptr : field_name(c.header.back());
  if (c.header.size() > 1 && !field) {
    post_event(113);
    return true;
  }
  const std::optional<StoredWaveform> w = own_waveform(source, t_ns);
  if (!w) {
    post_event(2244);   // an empty memory, math not shown: no answer at all
    return true;
  }
  const BlockFormat format{encoding_ == Encoding::ASCII, encoding_ == Encoding::RPBinary,
                           data_width_};
  return reply([&](const NumberStyle& n) {
    Reply all = waveform_preamble_reply(w->preamble, format, n);
    if (!field) return all;
    Reply one{all.header + (named >= 0 ? ":" + source_name(source) : ""), {}};
    for (const auto& f : all.fields)
      if (f.first == field) one.fields.push_back(f);
    return one;
  });
}

void Instrument::answer_waveform_curve(uint64_t t_ns) {
  const std::optional<StoredWaveform> w = own_waveform(data_source_, t_ns);
  if (!w) {
    post_event(2244);
    return;
  }
  ++blocks_sent_;
  const size_t total = w->levels.size();
  const size_t first = std::min(std::min(data_start_, data_stop_), total) - 1;
  const size_t last = std::min(std::max(data_start_, data_stop_), total);
  const std::string body = curve_text(w->levels.data() + first, last - first);
  send_answer(body, faults_.take(AnswerKind::Curve), t_ns);
}

bool Instrument::run_waveform_set(const Command& c) {
  const std::string& a = c.argument;
  if (header_is(c, "DATa:SOUrce")) {
    const int source = source_word(a);
    if (source < int(kMathSource)) return false;   // a channel's: the channels' own
    data_source_ = size_t(source);
    return true;
  }
  if (header_is(c, "DATa:DESTination")) {
    const int source = source_word(a);
    if (source < int(kFirstReference)) return false;
    memories_.set_destination(size_t(source) - kFirstReference);
    return true;
  }
  if (header_is(c, "MATH:DEFINE") || header_is(c, "MATH:DEFine")) {
    MathDefinition d;
    if (!parse_math_definition(a, &d)) {
      post_event(200);
      return true;
    }
    s_.waveforms.math = d;
    return true;
  }
  if (c.header.size() == 2 && mnemonic_is(c.header[0], "SELect")) {
    const int source = source_word(c.header[1]);
    if (source < int(kMathSource)) return false;
    bool on;
    if (a == "ON" || a == "1") on = true;
    else if (a == "OFF" || a == "0") on = false;
    else return false;
    if (source == int(kMathSource)) {
      s_.waveforms.math_shown = on;
      return true;
    }
    const size_t i = size_t(source) - kFirstReference;
    if (on && !memories_.memory(i)) {
      post_event(200);   // an empty memory cannot be shown
      return true;
    }
    s_.waveforms.ref[i].shown = on;
    return true;
  }
  if (header_is(c, "CURVe")) {
    std::vector<int8_t> levels;
    size_t size = 0;
    std::string_view data;
    if (take_block(c.raw, &size, &data)) {
      if (data.size() % data_width_ != 0) {
        post_event(200);
        return true;
      }
      for (size_t i = 0; i < data.size(); i += data_width_) {
        const int u = static_cast<uint8_t>(data[i]);
        levels.push_back(int8_t(encoding_ == Encoding::RPBinary ? u - 128 : int8_t(u)));
      }
    } else {
      for (std::string_view v : base::split(a, ',')) {
        const auto n = number_argument(std::string(base::trim(v)));
        if (!n) {
          post_event(200);
          return true;
        }
        const long level = std::lround(*n / (data_width_ == 2 ? 256 : 1));
        levels.push_back(int8_t(std::clamp<long>(level, -128, 127)));
      }
    }
    // A block that does not fit the preamble sent before it is refused whole.
    if (!memories_.store(std::move(levels))) post_event(200);
    return true;
  }
  if (c.header.empty() || !mnemonic_is(c.header[0], "WFMPre")) return false;
  if (c.header.size() == 3 && source_word(c.header[1]) < int(kFirstReference)) return false;
  if (c.header.size() != 2 && c.header.size() != 3) return false;
  const char* field = field_name(c.header.back());
  if (!field) return false;
  WaveformPreamble& p = memories_.incoming();
  const std::string f = field;
  const auto n = number_argument(a);
  if (f == "NR_PT") {
    if (!n || *n < 1 || *n > double(kRecordLength)) return false;
    p.points = size_t(std::lround(*n));
  } else if (f == "PT_FMT") {
    if (a != "Y" && a != "ENV") return false;
    p.envelope = a == "ENV";
  } else if (f == "XINCR" || f == "XZERO" || f == "YMULT" || f == "YOFF" || f == "YZERO" ||
             f == "PT_OFF") {
    if (!n) return false;
    double* target = f == "XINCR" ? &p.xincr : f == "XZERO" ? &p.xzero : f == "YMULT" ? &p.ymult
                   : f == "YOFF" ? &p.yoff : f == "YZERO" ? &p.yzero : nullptr;
    if (target) *target = *n;
    else p.pt_off = int(std::lround(std::clamp(*n, -1e6, 1e6)));
  } else if (f == "XUNIT" || f == "YUNIT" || f == "WFID") {
    std::string text = unquoted(c.raw);
    if (text.size() > 80) return false;
    (f == "XUNIT" ? p.xunit : f == "YUNIT" ? p.yunit : p.wfid) = text;
  } else if (f == "BYT_NR") {
    if (a != "1" && a != "2") return false;
    data_width_ = a == "1" ? 1 : 2;
  } else if (f == "ENCDG") {
    if (mnemonic_is(a, "ASCii")) encoding_ = Encoding::ASCII;
    else if (mnemonic_is(a, "BINary")) encoding_ = encoding_ == Encoding::ASCII ? Encoding::RIBinary : encoding_;
    else return false;
  } else if (f == "BN_FMT") {
    if (a == "RI") encoding_ = Encoding::RIBinary;
    else if (a == "RP") encoding_ = Encoding::RPBinary;
    else return false;
  }
  // BIT_NR and BYT_OR follow the width and are always MSB first: taken as they are.
  return true;
}

}  // namespace sim
