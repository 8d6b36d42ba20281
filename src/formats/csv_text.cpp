// Writes the CSV text of a record. Numbers go through format_number, so the text is the same
// whatever the locale.
#include "formats/csv_text.h"

#include <algorithm>
#include <initializer_list>

#include "formats/read_formats.h"
#include "records/number_text.h"
#include "records/pair_record.h"
#include "records/read_statistics.h"

namespace formats {

using records::AcquisitionFields;
using records::BetweenChannels;
using records::ChannelRecord;
using records::Edge;
using records::kMeasurementTable;
using records::MeasurementField;
using records::Measurements;
using records::RecordScale;
using records::channel_name;
using records::format_number;
using records::ground_level;
using records::horizontal_position;
using records::measure_between;
using records::measure_whole;
using records::position_div;
using records::record_scale;
using records::sample_time;
using records::saved_points;
using records::saved_volts;
using records::stamp_iso_text;
using records::time_per_div;
using records::trigger_level;
using records::volts_per_div;

namespace {

const char* label(uint16_t code, std::initializer_list<const char*> names) {
  return code < names.size() ? names.begin()[code] : "";
}

std::string probe_text(uint16_t probe) {
  return probe == 0 ? std::string() : std::to_string(probe);
}

// The scale the files measure with: no volts without a sound ground or for a damaged block.
RecordScale sound_scale(const ChannelRecord& r) {
  RecordScale scale = record_scale(r);
  if (!position_div(r) || !r.damage.empty()) scale.volts_per_div.reset();
  return scale;
}

}  // namespace

std::vector<RecordField> record_fields(const ChannelRecord& r, const ChannelRecord* reference) {
  const bool damaged = !r.damage.empty();
  const size_t came = std::min(r.points, r.levels.size());
  const auto ground = ground_level(r);
  const RecordScale scale = sound_scale(r);
  const Measurements m = measure_whole(r);
  const bool pairs = r.acquisition.pairs;

  std::vector<RecordField> f;
  f.reserve(kCsvCommentLines + 2);
  auto add = [&f](const char* name, std::string value, bool shared = false) {
    f.push_back(RecordField{name, std::move(value), shared});
  };
  // The instrument as it named itself; "unknown" where it did not.
  add("instrument", model_text(r.instrument), true);
  add("serial_number", r.instrument.serial, true);
  add("firmware", r.instrument.firmware, true);
  add("channel", channel_name(r.channel));
  add("read_at", stamp_iso_text(r.read_at), true);
  add("probe", probe_text(r.probe));
  add("volts_per_div", format_number(volts_per_div(r)));
  add("position_div", format_number(position_div(r)));
  add("ground_level", format_number(ground));
  add("coupling", label(r.coupling, {"DC", "AC", "GND"}));
  add("bandwidth_limit", label(r.bandwidth, {"OFF", "ON"}));
  add("invert", label(r.invert, {"OFF", "ON"}));
  add("time_per_div_s", format_number(time_per_div(r)), true);
  add("horizontal_position_s", format_number(horizontal_position(r)), true);
  add("sample_interval_s", format_number(scale.sample_interval_s), true);
  add("trigger_source", label(r.trig_ch, {"CH1", "CH2", "CH3", "CH4", "EXT", "EXT5", "LINE"}),
      true);
  add("trigger_level_v", format_number(trigger_level(r)), true);
  // The acquisition is the instrument's, one for every channel of a read.
  const AcquisitionFields& a = r.acquisition;
  add("acquire_mode", a.mode, true);
  add("average_count", a.average_count ? std::to_string(a.average_count) : std::string(), true);
  add("acquisition", a.hold, true);
  add("acquisition_count", a.count ? std::to_string(*a.count) : std::string(), true);
  add("point_format", a.mode.empty() && !pairs ? "" : pairs ? "ENV" : "Y", true);
  // The file of the read's set that holds the instrument's setup at the read.
  add("setup_file", r.setup.empty() ? std::string()
                                    : records::stamp_text(r.read_at) +
                                          read_format(ReadFileKind::kSetup).tail,
      true);
  for (const MeasurementField& field : kMeasurementTable)
    add(field.name, format_number(m.*field.value));
  BetweenChannels rising, falling;
  if (reference) {
    const Measurements ref = measure_whole(*reference);
    rising = measure_between(ref, m, Edge::Rising, scale.sample_interval_s);
    falling = measure_between(ref, m, Edge::Falling, scale.sample_interval_s);
  }
  add("delay_reference", reference ? channel_name(reference->channel) : std::string());
  add("delay_rising_s", format_number(rising.delay_s));
  add("phase_rising_deg", format_number(rising.phase_deg));
  add("delay_falling_s", format_number(falling.delay_s));
  add("phase_falling_deg", format_number(falling.phase_deg));
  if (came < r.levels.size()) add("points", std::to_string(came));
  if (damaged) add("damaged", r.damage);
  return f;
}

std::string csv_text(const ChannelRecord& r, const ChannelRecord* reference) {
  std::string out = "# tdsview record of one channel\n";
  for (const RecordField& f : record_fields(r, reference)) {
    out += "# ";
    out += f.name;
    out += ',';
    out += f.value;
    out += '\n';
  }
  const size_t came = saved_points(r);
  out.reserve(out.size() + r.levels.size() * 40 + 32);
  if (r.acquisition.pairs) {
    out += kCsvPairHeader;
    out += '\n';
    for (size_t k = 0; 2 * k + 1 < r.levels.size(); ++k) {
      const bool whole = 2 * k + 1 < came;
      out += std::to_string(k);
      out += ',';
      out += format_number(sample_time(r, 2 * k), kTimeDigits);
      for (size_t j : {2 * k, 2 * k + 1}) {
        out += ',';
        if (whole) out += std::to_string(r.levels[j]);
      }
      for (size_t j : {2 * k, 2 * k + 1}) {
        out += ',';
        out += format_number(saved_volts(r, j));
      }
      out += '\n';
    }
    return out;
  }
  out += kCsvHeader;
  out += '\n';
  for (size_t i = 0; i < r.levels.size(); ++i) {
    out += std::to_string(i);
    out += ',';
    out += format_number(sample_time(r, i), kTimeDigits);
    out += ',';
    if (i < came) out += std::to_string(r.levels[i]);
    out += ',';
    out += format_number(saved_volts(r, i));
    out += '\n';
  }
  return out;
}

}  // namespace formats
