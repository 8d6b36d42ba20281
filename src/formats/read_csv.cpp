// Writes and reads the CSV file of a whole read. The fields come from record_fields, so the
// combined file says what each channel's own file says, and the volts are the same texts.
#include "formats/read_csv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "formats/csv_text.h"
#include "records/number_text.h"

namespace formats {

using records::AcquisitionFields;
using records::ChannelRecord;
using records::Stamp;
using records::channel_name;
using records::format_number;
using records::ground_level;
using records::kRecordLength;
using records::parse_value_text;
using records::position_div;
using records::sample_time;
using records::saved_points;
using records::saved_volts;

namespace {

constexpr const char* kMissing = "nan";
constexpr const char* kTitle = "# tdsview read";

std::string number_or_missing(const std::optional<double>& v, int digits = 6) {
  return v ? format_number(*v, digits) : std::string(kMissing);
}

void comment(std::string& out, const std::string& name, const std::string& value) {
  out += "# ";
  out += name;
  out += ',';
  out += value;
  out += '\n';
}

// The index of `text` in `names`, or `none`.
uint16_t code_of(const std::string& text, std::initializer_list<const char*> names,
                 uint16_t none) {
  uint16_t i = 0;
  for (const char* n : names) {
    if (text == n) return i;
    ++i;
  }
  return none;
}

}  // namespace

bool parse_stamp(const std::string& text, Stamp* s) {
  if (text.empty()) return true;
  char tail = 0;
  return std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &s->year, &s->month,
                     &s->day, &s->hour, &s->minute, &s->second, &s->millisecond, &tail) == 7;
}

bool acquisition_from_fields(const std::function<std::string(const char*)>& get,
                             AcquisitionFields* out, std::string* why) {
  AcquisitionFields a;
  a.mode = get("acquire_mode");
  a.hold = get("acquisition");
  const std::string average = get("average_count");
  const std::string count = get("acquisition_count");
  const std::string format = get("point_format");
  char* tail = nullptr;
  if (!average.empty()) {
    a.average_count = unsigned(std::strtoul(average.c_str(), &tail, 10));
    if (*tail != '\0' || average[0] == '-') {
      *why = "average_count: not a count: " + average;
      return false;
    }
  }
  if (!count.empty()) {
    a.count = uint64_t(std::strtoull(count.c_str(), &tail, 10));
    if (*tail != '\0' || count[0] == '-') {
      *why = "acquisition_count: not a count: " + count;
      return false;
    }
  }
  if (!format.empty() && format != "Y" && format != "ENV") {
    *why = "point_format: neither Y nor ENV: " + format;
    return false;
  }
  a.pairs = format == "ENV";
  *out = std::move(a);
  return true;
}

std::string volts_as_text(const ChannelRecord& r) {
  switch (r.invert) {
    case 0: return "at the probe tip (not inverted)";
    case 1: return "as displayed (inverted: at the probe tip they are the negatives)";
    default: return "as displayed (inversion not read)";
  }
}

namespace {

// The shared fields are the first channel's; a channel that differs says its own.
struct SharedFields {
  std::map<std::string, std::string> value;
  bool one_time_base = true;
};

// Delay and phase against the read's first channel, as in the channels' own files.
const ChannelRecord* reference_of(const std::vector<ChannelRecord>& read) {
  return read.size() > 1 ? &read.front() : nullptr;
}

SharedFields shared_fields(const std::vector<ChannelRecord>& read) {
  SharedFields s;
  if (read.empty()) return s;
  for (const RecordField& f : record_fields(read.front(), reference_of(read)))
    if (f.shared) s.value[f.name] = f.value;
  for (const ChannelRecord& r : read)
    for (const RecordField& f : record_fields(r, reference_of(read))) {
      const std::string name = f.name;
      if (f.shared && s.value[name] != f.value &&
          (name == "time_per_div_s" || name == "horizontal_position_s"))
        s.one_time_base = false;
    }
  return s;
}

}  // namespace

std::string read_comment_lines(const std::vector<ChannelRecord>& read) {
  std::string out = kTitle;
  out += '\n';
  const SharedFields shared = shared_fields(read);
  if (read.empty()) return out;
  for (const RecordField& f : record_fields(read.front(), reference_of(read)))
    if (f.shared) comment(out, f.name, f.value);
  if (!shared.one_time_base)
    comment(out, "time_s", "nan: the channels were read at different time bases");
  if (read.front().acquisition.pairs)
    comment(out, "rows",
            "peak detect: each channel's samples are (minimum, maximum) pairs, the minimum "
            "in the even rows, the maximum in the odd rows after it");
  for (const ChannelRecord& r : read) {
    const std::string ch = channel_name(r.channel) + " ";
    for (const RecordField& f : record_fields(r, reference_of(read))) {
      const std::string name = f.name;
      if (name == "channel") continue;
      if (f.shared && shared.value.at(name) == f.value) continue;
      comment(out, ch + name, f.value);
      if (name == "invert") comment(out, ch + "volts_as", volts_as_text(r));
    }
  }
  return out;
}

std::string read_csv_text(const std::vector<ChannelRecord>& read) {
  std::string out = "time_s";
  for (const ChannelRecord& r : read) out += "," + channel_name(r.channel);
  out += '\n';
  const bool one_time_base = shared_fields(read).one_time_base;
  size_t rows = 0;
  for (const ChannelRecord& r : read) rows = std::max(rows, r.levels.size());
  out.reserve(out.size() + rows * (16 + 12 * read.size()) + 2048);
  for (size_t i = 0; i < rows; ++i) {
    out += one_time_base ? number_or_missing(sample_time(read.front(), i), kTimeDigits)
                         : std::string(kMissing);
    for (const ChannelRecord& r : read) {
      out += ',';
      out += number_or_missing(saved_volts(r, i));
    }
    out += '\n';
  }
  return out + read_comment_lines(read);
}

bool parse_comment_line(const std::string& line, ReadFields* f, std::string* why) {
  if (line == kTitle) return true;
  const size_t comma = line.find(',');
  if (line.compare(0, 2, "# ") != 0 || comma == std::string::npos) {
    *why = "not a \"# name,value\" line";
    return false;
  }
  f->fields.emplace_back(line.substr(2, comma - 2), line.substr(comma + 1));
  return true;
}

bool records_from_fields(const ReadFields& f, std::vector<ChannelRecord>* read,
                         std::string* why) {
  std::map<std::string, std::string> shared;
  std::map<unsigned, std::map<std::string, std::string>> own;
  for (const auto& [name, value] : f.fields) {
    if (name.size() > 4 && name.compare(0, 2, "CH") == 0 && name[2] >= '1' && name[2] <= '4' &&
        name[3] == ' ')
      own[unsigned(name[2] - '1')][name.substr(4)] = value;
    else
      shared[name] = value;
  }
  read->clear();
  for (auto& entry : own) {
    const unsigned ch = entry.first;
    const auto& fields = entry.second;   // a lambda may not take a structured binding (C++17)
    auto get = [&](const char* name) {
      auto it = fields.find(name);
      if (it != fields.end()) return it->second;
      auto s = shared.find(name);
      return s == shared.end() ? std::string() : s->second;
    };
    ChannelRecord r;
    r.channel = ch;
    if (!parse_stamp(get("read_at"), &r.read_at)) {
      *why = channel_name(ch) + " read_at: not a time: " + get("read_at");
      return false;
    }
    const std::string probe = get("probe");
    if (!probe.empty()) r.probe = uint16_t(std::strtoul(probe.c_str(), nullptr, 10));
    if (const auto v = parse_value_text(get("volts_per_div").c_str(), get("volts_per_div").size()))
      r.vscale = uint32_t(std::lround(*v * 100000.0));
    r.position = get("position_div");
    if (!r.position.empty() && !position_div(r)) {
      *why = channel_name(ch) + " position_div: not a number: " + r.position;
      return false;
    }
    // The exact ground comes from the position; the screen's marker stands on its whole level.
    if (const auto ground = ground_level(r)) r.gnd_posi = int16_t(std::lround(*ground));
    r.coupling = code_of(get("coupling"), {"DC", "AC", "GND"}, 3);
    r.bandwidth = code_of(get("bandwidth_limit"), {"OFF", "ON"}, 2);
    r.invert = code_of(get("invert"), {"OFF", "ON"}, 2);
    r.time_scale = get("time_per_div_s");
    r.main_posi = get("horizontal_position_s");
    r.trig_ch = code_of(get("trigger_source"), {"CH1", "CH2", "CH3", "CH4", "EXT", "EXT5", "LINE"}, 7);
    r.trig_level = get("trigger_level_v");
    if (!acquisition_from_fields(get, &r.acquisition, why)) {
      *why = channel_name(ch) + " " + *why;
      return false;
    }
    r.instrument = records::identity_from_fields(get("instrument"), get("serial_number"), get("firmware"));
    r.levels.assign(kRecordLength, 0);
    const std::string points = get("points");
    if (!points.empty()) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(points.c_str(), &end, 10);
      if (*end != '\0' || n > kRecordLength) {
        *why = channel_name(ch) + " points: not a count of samples: " + points;
        return false;
      }
      r.points = n;
    }
    r.damage = get("damaged");
    if (r.damage.empty() && fields.count("damaged")) r.damage = "damaged";
    read->push_back(std::move(r));
  }
  return true;
}

bool levels_from_volts(const std::vector<double>& volts, ChannelRecord* r, std::string* why) {
  r->levels.assign(kRecordLength, 0);
  const std::string ch = channel_name(r->channel);
  if (volts.size() != size_t(kRecordLength)) {
    *why = ch + ": " + std::to_string(kRecordLength) + " samples expected, " +
           std::to_string(volts.size()) + " found";
    return false;
  }
  const auto ground = ground_level(*r);
  if (!r->damage.empty() || r->vscale == 0 || !ground) {
    // Such a channel has no volts saved, and its levels are only in its own file.
    *why = ch + ": its samples are not in this file (" +
           (!r->damage.empty() ? std::string("damaged: ") + r->damage
                               : std::string("its scale or ground was not read")) +
           "): its levels are only in the channel's own file (STAMP-" + ch + ".csv)";
    return false;
  }
  const size_t came = saved_points(*r);
  const double per_level = double(r->vscale) / 2.5e6;
  for (size_t i = 0; i < volts.size(); ++i) {
    if (std::isnan(volts[i])) {
      if (i < came) {
        *why = ch + " sample " + std::to_string(i) + ": no volts before the " +
               std::to_string(came) + " samples that came";
        return false;
      }
      continue;
    }
    if (i >= came) {
      *why = ch + " sample " + std::to_string(i) + ": volts behind the " + std::to_string(came) +
             " samples that came";
      return false;
    }
    const double level = volts[i] / per_level + *ground;
    const double whole = std::round(level);
    if (std::fabs(level - whole) > 0.05 || whole < -128 || whole > 127) {
      *why = ch + " sample " + std::to_string(i) + ": " + format_number(volts[i]) +
             " V is no level of the channel's scale";
      return false;
    }
    r->levels[i] = int16_t(whole);
  }
  return true;
}

bool parse_read_csv(const std::string& text, std::vector<ChannelRecord>* read, std::string* why) {
  std::vector<unsigned> columns;   // the channel of each volts column
  std::vector<std::vector<double>> volts;
  ReadFields fields;
  size_t line_no = 0;
  size_t pos = 0;
  bool header = false, titled = false;
  auto fail = [&](const std::string& reason) {
    *why = "line " + std::to_string(line_no) + ": " + reason;
    return false;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      if (line.compare(0, 6, "time_s") != 0) return fail("not the CSV file of a read");
      for (size_t c = 6; c < line.size(); c += 4) {
        if (line.compare(c, 3, ",CH") != 0 || c + 3 >= line.size() || line[c + 3] < '1' ||
            line[c + 3] > '4' || (!columns.empty() && unsigned(line[c + 3] - '1') <= columns.back()))
          return fail("header: channels CH1 to CH4 in order expected");
        columns.push_back(unsigned(line[c + 3] - '1'));
      }
      volts.resize(columns.size());
      header = true;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line == kTitle) titled = true;
      std::string reason;
      if (!parse_comment_line(line, &fields, &reason)) return fail(reason);
      continue;
    }
    if (titled) return fail("a sample after the comment lines");
    // time, then one volts value per column
    size_t cell = 0, at = 0;
    while (true) {
      const size_t comma = line.find(',', at);
      const std::string value = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (cell > 0) {
        if (cell > columns.size()) return fail("more cells than columns");
        double v;
        if (value == kMissing) {
          v = std::nan("");
        } else {
          const auto n = parse_value_text(value.c_str(), value.size());
          if (!n) return fail("not a number: \"" + value + "\"");
          v = *n;
        }
        volts[cell - 1].push_back(v);
      }
      ++cell;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (cell != columns.size() + 1) return fail("fewer cells than columns");
    if (volts.empty() ? false : volts[0].size() > size_t(kRecordLength))
      return fail("more than " + std::to_string(kRecordLength) + " samples");
  }
  if (!header) return fail("empty file");
  if (!titled) return fail("the comment lines are missing (a file cut short?)");
  for (unsigned ch : columns)
    fields.fields.emplace_back(channel_name(ch) + " channel", channel_name(ch));
  if (!records_from_fields(fields, read, why)) return false;
  if (read->size() != columns.size()) return fail("a column without its channel's settings");
  for (size_t i = 0; i < read->size(); ++i) {
    if (!levels_from_volts(volts[i], &(*read)[i], why)) return false;
  }
  return true;
}

}  // namespace formats
