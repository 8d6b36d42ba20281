// The instrument's measurement asked at the key wait and set against the viewer's.
#include "control/instrument_measurement.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "control/commands.h"
#include "records/measurements.h"
#include "records/read_statistics.h"

namespace control {
namespace {

bool in(const char* field, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(field, n) == 0) return true;
  return false;
}

// Values at or above this are the instrument's "no value" (9.9E37).
constexpr double kNoValue = 9.0e37;

}  // namespace

bool parse_measurement_value(std::string_view a, double* value, bool* none) {
  while (!a.empty() && (a.back() == ' ' || a.back() == '\r' || a.back() == '\n')) a.remove_suffix(1);
  const size_t blank = a.rfind(' ');
  if (blank != std::string_view::npos) {
    const std::string_view head = a.substr(0, blank);
    if (head != ":MEASUREMENT:IMMED:VALUE" && head != ":MEASU:IMM:VAL") return false;
    a.remove_prefix(blank + 1);
  }
  if (a.empty() || a.size() > 24) return false;
  const std::string text(a);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *none = std::fabs(v) >= kNoValue;
  *value = v;
  return true;
}

std::optional<double> agreement_margin(const char* field, double v,
                                       std::optional<double> volts_per_div,
                                       std::optional<double> interval_s) {
  const double share = 0.01 * std::fabs(v);
  if (in(field, {"vpp_v", "mean_v", "cycle_rms_v", "min_v", "max_v"})) {
    if (!volts_per_div) return std::nullopt;
    return 2.0 * *volts_per_div / double(records::kLevelsPerDivision) + share;
  }
  if (!interval_s) return std::nullopt;
  if (in(field, {"period_s", "rise_time_s", "fall_time_s", "positive_width_s", "negative_width_s"}))
    return 2.0 * *interval_s + share;
  if (in(field, {"frequency_hz"})) return std::fabs(v) * (2.0 * *interval_s * std::fabs(v) + 0.01);
  return std::nullopt;
}

namespace {

const records::MeasurementField& field_of(const SecondOpinion& o) {
  if (const records::MeasurementField* f = records::measurement_field(o.field)) return *f;
  return records::kMeasurementTable[0];
}

}  // namespace

std::string strip_opinion(const SecondOpinion& o) {
  const records::MeasurementField& f = field_of(o);
  std::string text = "own " + records::engineering_text(o.viewer, f.unit) + " TDS ";
  if (o.instrument) return text + records::engineering_text(o.instrument, f.unit);
  if (!immediate_type(o.field)) return text + "n/a";
  return text + (o.answered ? "none" : "--");
}

std::string opinion_note(const SecondOpinion& o) {
  const records::MeasurementField& f = field_of(o);
  std::string text = "CH" + std::to_string(o.channel + 1) + " " + f.label + ": the viewer " +
                     (o.viewer ? records::engineering_text(o.viewer, f.unit, 4) : "has none");
  if (!immediate_type(o.field)) return text + "; the instrument does not measure it";
  if (!o.answered) return text + "; the instrument did not answer";
  if (!o.instrument) return text + "; the instrument has no value (9.9E37)";
  text += ", the instrument " + records::engineering_text(o.instrument, f.unit, 4);
  if (!o.margin) return text;
  const std::string margin = records::engineering_text(o.margin, f.unit);
  if (o.differs) return text + ": they differ by more than its resolution explains (" + margin + ")";
  return o.viewer ? text + " (within " + margin + ")" : text;
}

InstrumentMeasurement::InstrumentMeasurement(Engine& engine, std::function<bool()> ready)
    : client_(engine, "instrument measurement", Precedence::Asked),
      exchange_(client_),
      ready_(std::move(ready)) {
  client_.keep_while([this] { return !exchange_.idle(); });
}

void InstrumentMeasurement::ask(const char* field,
                                const std::vector<records::ChannelRecord>& records) {
  queue_.clear();
  results_.clear();
  std::vector<Asked> not_measured;
  for (const records::ChannelRecord& r : records) {
    Asked a;
    a.opinion.channel = r.channel;
    a.opinion.field = field;
    const records::RecordScale scale = records::record_scale(r);
    a.volts_per_div = scale.volts_per_div;
    a.interval_s = scale.sample_interval_s;
    if (const records::MeasurementField* f = records::measurement_field(field))
      if (r.damage.empty()) a.opinion.viewer = records::measure_whole(r).*f->value;
    if (immediate_type(field))
      queue_.push_back(a);
    else
      not_measured.push_back(a);
  }
  for (const Asked& a : not_measured) tell(a);
  finish_if_done();
}

void InstrumentMeasurement::finish_if_done() {
  if (!queue_.empty() || !exchange_.idle() || current_ || results_.empty()) return;
  if (done_) done_(results_);
  results_.clear();
}

void InstrumentMeasurement::tell(const Asked& a) {
  SecondOpinion o = a.opinion;
  if (o.instrument) {
    o.margin = agreement_margin(o.field, *o.instrument, a.volts_per_div, a.interval_s);
    o.differs = o.viewer && o.margin && std::fabs(*o.viewer - *o.instrument) > *o.margin;
  }
  results_.push_back(o);
  if (told_) told_(o);
}

void InstrumentMeasurement::poll(pc::Machine& m, bool waiting_for_key) {
  if (!exchange_.idle()) {
    if (!exchange_.poll(m)) return;
    Asked a = *current_;
    current_.reset();
    double v = 0;
    bool none = false;
    if (exchange_.answer() && parse_measurement_value(*exchange_.answer(), &v, &none)) {
      a.opinion.answered = true;
      if (!none) a.opinion.instrument = v;
    }
    tell(a);
    finish_if_done();
    return;
  }
  if (queue_.empty() || !waiting_for_key || (ready_ && !ready_()) || !client_.may_begin()) return;
  current_ = queue_.front();
  queue_.pop_front();
  exchange_.start(m, immediate_measurement(immediate_type(current_->opinion.field),
                                           int(current_->opinion.channel)),
                  true);
}

uint64_t InstrumentMeasurement::poll_again_ns(pc::Machine&, uint64_t now_ns) {
  return exchange_.poll_again_ns(now_ns);
}

}  // namespace control
