// The instrument's own waveforms as files of the read's set.
#include "host/own_waveform_files.h"

#include <cstdio>

#include "base/instrument_facts.h"
#include "host/record_files.h"

namespace host {

namespace {

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// A CSV field: quoted when it holds a comma or a quote.
std::string field(const std::string& v) {
  if (v.find_first_of(",\"") == std::string::npos) return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

formats::ReadFileKind own_waveform_kind(control::OwnSource s) {
  switch (s) {
    case control::OwnSource::Math: return formats::ReadFileKind::kMath;
    case control::OwnSource::RefA: return formats::ReadFileKind::kRefA;
    case control::OwnSource::RefB: return formats::ReadFileKind::kRefB;
    case control::OwnSource::RefC: return formats::ReadFileKind::kRefC;
    case control::OwnSource::RefD: return formats::ReadFileKind::kRefD;
  }
  return formats::ReadFileKind::kMath;
}

std::string own_waveform_origin(const control::OwnWaveform& w) {
  if (w.source != control::OwnSource::Math)
    return std::string("the instrument's ") + control::own_source_name(w.source);
  return "the instrument's math" + (w.definition.empty() ? std::string() : ", " + w.definition);
}

std::string own_waveform_csv(const control::OwnWaveform& w, const records::Stamp& read_at,
                             const records::InstrumentIdentity& id) {
  const control::WaveformScaling& s = w.scaling;
  std::string text;
  auto line = [&](const char* name, const std::string& value) {
    text += std::string("# ") + name + "," + field(value) + "\n";
  };
  line("instrument", records::model_text(id));
  line("serial_number", id.serial);
  line("firmware", id.firmware);
  line("source", control::own_source_name(w.source));
  line("origin", own_waveform_origin(w));
  line("definition", w.definition);
  line("read_at", records::stamp_iso_text(read_at));
  line("wfid", s.wfid);
  line("points", std::to_string(w.levels.size()));
  line("point_format", s.envelope ? "ENV" : "Y");
  line("xunit", s.xunit);
  line("xincr", number(s.xincr));
  line("xzero", number(s.xzero));
  line("pt_off", std::to_string(s.pt_off));
  line("yunit", s.yunit);
  line("ymult", number(s.ymult));
  line("yoff", number(s.yoff));
  line("yzero", number(s.yzero));
  const bool volts = s.yunit == "Volts" && s.xunit == "s";
  const bool spectrum = s.yunit == "dB" && s.xunit == "Hz";
  text += volts ? "index,time_s,level,volts\n" : spectrum ? "index,frequency_hz,level,db\n"
                                                         : "index,x,level,value\n";
  for (size_t i = 0; i < w.levels.size(); ++i) {
    const double x = s.xzero + (double(i) - s.pt_off) * s.xincr;
    text += std::to_string(i) + "," + number(x) + "," + std::to_string(w.levels[i]) + "," +
            number(control::value_of_level(s, w.levels[i])) + "\n";
  }
  return text;
}

bool save_own_waveform(const std::string& dir, const records::Stamp& read_at,
                       const control::OwnWaveform& w, std::string* path, std::string* why,
                       const records::InstrumentIdentity& id) {
  if (!w.whole()) {
    if (why) *why = std::string(control::own_source_name(w.source)) + ": " + w.problem;
    return false;
  }
  if (!dir.empty() && !make_directories(dir, why)) return false;
  const formats::ReadLayout layout(dir, read_at);
  *path = layout.file(own_waveform_kind(w.source));
  StagedFiles files(StagedFiles::Names::kNew);
  return files.add(*path, own_waveform_csv(w, read_at, id), why) && files.commit(why);
}

}  // namespace host
