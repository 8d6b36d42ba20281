// The record's settings as numbers. A scale of zero is the not-read code; a time base of
// zero or below is the start value, never one that the instrument reports.
#include "records/channel_record.h"

#include <algorithm>

#include "records/number_text.h"

namespace records {
namespace {

std::optional<double> value_of(const std::string& text) {
  return parse_value_text(text.c_str(), text.size());
}

}  // namespace

std::string channel_name(unsigned ch) { return "CH" + std::to_string(ch + 1); }

std::string model_text(const InstrumentIdentity& id) { return id.known() ? id.model : "unknown"; }

InstrumentIdentity identity_from_fields(const std::string& instrument, const std::string& serial,
                                        const std::string& firmware) {
  if (instrument.empty() || instrument == "unknown" || (serial.empty() && firmware.empty()))
    return InstrumentIdentity{};
  return InstrumentIdentity{instrument, serial, firmware};
}

std::optional<double> volts_per_div(const ChannelRecord& r) {
  if (r.vscale == 0) return std::nullopt;
  return double(r.vscale) / 100000.0;
}

std::optional<double> time_per_div(const ChannelRecord& r) {
  const auto v = value_of(r.time_scale);
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

std::optional<double> horizontal_position(const ChannelRecord& r) { return value_of(r.main_posi); }

std::optional<double> trigger_level(const ChannelRecord& r) { return value_of(r.trig_level); }

std::optional<double> position_div(const ChannelRecord& r) { return value_of(r.position); }

std::optional<double> ground_level(const ChannelRecord& r) {
  const auto p = position_div(r);
  if (!p) return std::nullopt;
  return *p * kLevelsPerDivision;
}

RecordScale record_scale(const ChannelRecord& r) {
  RecordScale s;
  const auto ground = ground_level(r);
  if (ground) {
    s.volts_per_div = volts_per_div(r);
    s.ground_level = *ground;
  }
  if (const auto t = time_per_div(r)) s.sample_interval_s = *t / kSamplesPerDivision;
  return s;
}

std::optional<double> time_at(const ChannelRecord& r, double index) {
  const auto tdiv = time_per_div(r);
  const auto hpos = horizontal_position(r);
  if (!tdiv || !hpos) return std::nullopt;
  return (index - kRecordCentre) * *tdiv / kSamplesPerDivision + *hpos;
}

std::optional<double> volts_at(const ChannelRecord& r, size_t index) {
  if (index >= std::min(r.points, r.levels.size())) return std::nullopt;
  return level_volts(r, r.levels[index]);
}

std::optional<double> level_volts(const ChannelRecord& r, int level) {
  const auto ground = ground_level(r);
  if (r.vscale == 0 || !ground) return std::nullopt;
  return volts_of_level(level, *ground, r.vscale);
}

size_t saved_points(const ChannelRecord& r) {
  const size_t came = std::min(r.points, r.levels.size());
  // A pair is saved only when both of its samples came.
  return r.acquisition.pairs ? came & ~size_t(1) : came;
}

std::optional<double> saved_volts(const ChannelRecord& r, size_t i) {
  if (!r.damage.empty() || !position_div(r) || i >= saved_points(r)) return std::nullopt;
  // Measured from the exact ground, with one rounding (level_volts).
  return level_volts(r, r.levels[i]);
}

std::optional<double> sample_time(const ChannelRecord& r, size_t i) {
  return time_at(r, double(i));
}

}  // namespace records
