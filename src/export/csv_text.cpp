// Writes the CSV text of a record. Numbers go through format_number, so the text is the same
// whatever the locale.
#include "export/csv_text.h"

#include <algorithm>
#include <initializer_list>

#include "export/number_text.h"
#include "export/pair_record.h"

namespace records {
namespace {

constexpr int kTimeDigits = 9;   // enough to tell neighbouring samples apart far from t = 0

const char* label(uint16_t code, std::initializer_list<const char*> names) {
  return code < names.size() ? names.begin()[code] : "";
}

std::string probe_text(uint16_t probe) {
  return probe == 0 ? std::string() : std::to_string(probe);
}

std::string channel_name(unsigned ch) { return "CH" + std::to_string(ch + 1); }

class Lines {
 public:
  explicit Lines(const char* title) {
    text_ += "# ";
    text_ += title;
    text_ += '\n';
  }
  void field(const char* name, const std::string& value) {
    text_ += "# ";
    text_ += name;
    text_ += ',';
    text_ += value;
    text_ += '\n';
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// The scale the files measure with: no volts without a sound ground or for a damaged block.
RecordScale sound_scale(const ChannelRecord& r) {
  RecordScale scale = record_scale(r);
  if (!position_div(r) || !r.damage.empty()) scale.volts_per_div.reset();
  return scale;
}

// Every measurement over the samples that came; none of a damaged block.
Measurements whole_record(const ChannelRecord& r) {
  if (!r.damage.empty()) return Measurements{};
  return measure_record(r, std::min(r.points, r.levels.size()), sound_scale(r));
}

}  // namespace

std::string csv_text(const ChannelRecord& r, const ChannelRecord* reference) {
  const bool damaged = !r.damage.empty();
  const size_t came = std::min(r.points, r.levels.size());
  const bool ground = position_div(r).has_value();
  const RecordScale scale = sound_scale(r);
  const Measurements m = whole_record(r);
  const bool pairs = r.acquisition.pairs;
  const auto vdiv = volts_per_div(r);
  const bool volts = scale.volts_per_div.has_value();
  const auto tdiv = time_per_div(r);
  const auto hpos = horizontal_position(r);

  Lines c("tdsview record of one channel");
  c.field("instrument", kInstrumentName);
  c.field("channel", channel_name(r.channel));
  c.field("read_at", stamp_iso_text(r.read_at));
  c.field("probe", probe_text(r.probe));
  c.field("volts_per_div", format_number(vdiv));
  c.field("position_div", format_number(position_div(r)));
  c.field("ground_level", ground ? std::to_string(r.gnd_posi) : std::string());
  c.field("coupling", label(r.coupling, {"DC", "AC", "GND"}));
  c.field("bandwidth_limit", label(r.bandwidth, {"OFF", "ON"}));
  c.field("invert", label(r.invert, {"OFF", "ON"}));
  c.field("time_per_div_s", format_number(tdiv));
  c.field("horizontal_position_s", format_number(hpos));
  c.field("sample_interval_s", format_number(scale.sample_interval_s));
  c.field("trigger_source",
          label(r.trig_ch, {"CH1", "CH2", "CH3", "CH4", "EXT", "EXT5", "LINE"}));
  c.field("trigger_level_v", format_number(trigger_level(r)));
  const AcquisitionFields& a = r.acquisition;
  c.field("acquire_mode", a.mode);
  c.field("average_count", a.average_count ? std::to_string(a.average_count) : std::string());
  c.field("acquisition", a.hold);
  c.field("acquisition_count", a.count ? std::to_string(*a.count) : std::string());
  c.field("point_format", a.mode.empty() && !pairs ? "" : pairs ? "ENV" : "Y");
  for (const MeasurementField& f : kMeasurementTable) c.field(f.name, format_number(m.*f.value));
  BetweenChannels rising, falling;
  if (reference) {
    const Measurements ref = whole_record(*reference);
    rising = measure_between(ref, m, Edge::Rising, scale.sample_interval_s);
    falling = measure_between(ref, m, Edge::Falling, scale.sample_interval_s);
  }
  c.field("delay_reference", reference ? channel_name(reference->channel) : std::string());
  c.field("delay_rising_s", format_number(rising.delay_s));
  c.field("phase_rising_deg", format_number(rising.phase_deg));
  c.field("delay_falling_s", format_number(falling.delay_s));
  c.field("phase_falling_deg", format_number(falling.phase_deg));
  if (came < r.levels.size()) c.field("points", std::to_string(came));
  if (damaged) c.field("damaged", r.damage);

  std::string& out = c.text();
  out.reserve(out.size() + r.levels.size() * 40 + 32);
  auto volts_text = [&](int level) {
    // One rounding only: the level difference times the scale in 10 uV, over 25 x 100000.
    return format_number(double(level - r.gnd_posi) * double(r.vscale) / 2.5e6);
  };
  if (pairs) {
    out += kCsvPairHeader;
    out += '\n';
    for (size_t k = 0; 2 * k + 1 < r.levels.size(); ++k) {
      const bool whole = 2 * k + 1 < came;
      out += std::to_string(k);
      out += ',';
      if (const auto t = time_at(r, double(2 * k))) out += format_number(*t, kTimeDigits);
      for (size_t j : {2 * k, 2 * k + 1}) {
        out += ',';
        if (whole) out += std::to_string(r.levels[j]);
      }
      for (size_t j : {2 * k, 2 * k + 1}) {
        out += ',';
        if (whole && volts) out += volts_text(r.levels[j]);
      }
      out += '\n';
    }
    return out;
  }
  out += kCsvHeader;
  out += '\n';
  for (size_t i = 0; i < r.levels.size(); ++i) {
    const int level = r.levels[i];
    out += std::to_string(i);
    out += ',';
    if (const auto t = time_at(r, double(i))) out += format_number(*t, kTimeDigits);
    out += ',';
    if (i < came) out += std::to_string(level);
    out += ',';
    if (volts && i < came) out += volts_text(level);
    out += '\n';
  }
  return out;
}

}  // namespace records
