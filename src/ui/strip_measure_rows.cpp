// The status strip's cursor rows and its pages of measurements. Every value is measured from
// the records of the last read over the gate chosen, counting only the samples that came;
// a damaged record and a value that cannot be measured show nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "records/measurements.h"
#include "records/pair_record.h"
#include "state/viewer_state.h"
#include "ui/status_strip.h"

namespace ui {
namespace {

// Columns of a page: the channel's name, then nine values of up to seven characters.
constexpr int kFirstColumn = 4, kColumnWidth = 8, kPageColumns = 9;
constexpr int kRightColumn = 52;   // the page's and the gate's names on the cursor rows

const char* const kBasic[kPageColumns] = {"vpp_v",  "min_v",        "max_v",
                                          "mean_v", "rms_v",        "cycle_mean_v",
                                          "cycle_rms_v", "top_v",   "base_v"};
const char* const kTiming[kPageColumns] = {
    "frequency_hz",     "period_s",          "rise_time_s",
    "fall_time_s",      "positive_width_s",  "negative_width_s",
    "positive_duty_pct", "amplitude_v",      "overshoot_pct"};
// Between channels: delay, phase, and the volts at the time cursors.
constexpr int kBetweenColumns[5] = {4, 14, 24, 34, 44};
constexpr const char* kBetweenHeads[5] = {"Delay", "Phase", "at A", "at B", "B-A"};

const char* const* page_fields(MeasurePage p) {
  return p == MeasurePage::kBasic ? kBasic : p == MeasurePage::kTiming ? kTiming : nullptr;
}

// The record's scale, without volts where the ground position was not read (the CSV's rule).
records::RecordScale sound_scale(const records::ChannelRecord& r) {
  records::RecordScale s = records::record_scale(r);
  if (!records::position_div(r)) s.volts_per_div.reset();
  return s;
}

std::string with_active(const Cursors& c, CursorId id, const std::string& text) {
  return (c.active() == id ? ">" : " ") + text;
}

}  // namespace

std::optional<double> StatusStrip::cursor_time(int which) const {
  const auto index = cursors_.at(which);
  if (!index) return std::nullopt;
  // Every channel of a read has the same time base and position; take any record's.
  for (const auto& r : records_)
    if (r)
      if (const auto t = records::time_at(*r, double(*index))) return t;
  return std::nullopt;
}

StatusStrip::Row StatusStrip::cursor_row() const {
  Row row;
  const auto a = cursors_.at(0), b = cursors_.at(1);
  if (!a && !b) {
    row.push_back({0, "cursors A B: mouse buttons, or F8 and , .", TtlColor});
  } else {
    // Times from the trigger point, as the CSV's time_s; the sample where no time base was
    // read.
    auto place = [&](int which, int column) {
      const auto index = cursors_.at(which);
      if (!index) return;
      const char* name = which == 0 ? "A " : "B ";
      const auto t = cursor_time(which);
      const std::string value =
          t ? records::engineering_text(t, "s", 4) : "#" + std::to_string(*index);
      row.push_back({column, with_active(cursors_, CursorId(which), name + value), ValColor});
    };
    place(0, 0);
    place(1, 12);
    if (a && b) {
      const auto ta = cursor_time(0), tb = cursor_time(1);
      std::optional<double> dt, inv;
      if (ta && tb) dt = *tb - *ta;
      if (dt && *dt != 0) inv = 1.0 / std::fabs(*dt);
      row.push_back({25, "dT " + records::engineering_text(dt, "s", 4), ValColor});
      row.push_back({38, "1/dT " + records::engineering_text(inv, "Hz", 4), ValColor});
    }
  }
  row.push_back({kRightColumn + 2, std::string("page ") + page_text(settings_.page()), TtlColor});
  return row;
}

StatusStrip::Row StatusStrip::volts_cursor_row() const {
  Row row;
  const int ch = cursors_.volts_channel();
  char name[16];
  std::snprintf(name, sizeof name, "CH%d", ch + 1);
  if (!cursors_.any_volts()) {
    row.push_back({0, "V1 V2: Shift + mouse buttons, F9 channel", TtlColor});
  } else {
    const auto& r = records_[size_t(ch)];
    auto volts = [&](int which) -> std::optional<double> {
      const auto level = cursors_.at(which);
      if (!level || !r || !r->damage.empty() || !records::position_div(*r)) return std::nullopt;
      return records::level_volts(*r, *level);
    };
    const auto v1 = volts(2), v2 = volts(3);
    std::optional<double> dv;
    if (v1 && v2) dv = *v2 - *v1;
    if (cursors_.at(2))
      row.push_back({0, with_active(cursors_, CursorId::kV1, "V1 " +
                                        (v1 ? records::engineering_text(v1, "V") : "--")),
                     ValColor});
    if (cursors_.at(3))
      row.push_back({12, with_active(cursors_, CursorId::kV2, "V2 " +
                                         (v2 ? records::engineering_text(v2, "V") : "--")),
                     ValColor});
    if (dv) row.push_back({25, "dV " + records::engineering_text(dv, "V"), ValColor});
    row.push_back({38, std::string("on ") + name, ChColor[ch]});
  }
  row.push_back({kRightColumn, "gate " + gate_text(settings_.gate(), cursors_), TtlColor});
  return row;
}

StatusStrip::Row StatusStrip::head_row() const {
  Row row;
  const MeasurePage page = settings_.page();
  if (page == MeasurePage::kStatistics) {
    const char* const heads[5] = {"Count", "Min", "Max", "Mean", "StdDev"};
    for (int i = 0; i < 5; ++i) row.push_back({kBetweenColumns[i], heads[i], TtlColor});
    if (!tally_) return row;
    const records::MeasurementField& f = records::kMeasurementTable[tally_->field];
    const uint64_t n = tally_->stats.reads();
    row.push_back({kBetweenColumns[4] + 10,
                   std::string(f.label) + ", " + std::to_string(n) + (n == 1 ? " read" : " reads") +
                       "  J L",
                   TtlColor});
    return row;
  }
  if (const char* const* fields = page_fields(page)) {
    for (int i = 0; i < kPageColumns; ++i)
      if (const auto* f = records::measurement_field(fields[i]))
        row.push_back({kFirstColumn + i * kColumnWidth, f->label, TtlColor});
    return row;
  }
  for (int i = 0; i < 5; ++i) row.push_back({kBetweenColumns[i], kBetweenHeads[i], TtlColor});
  char text[40];
  std::snprintf(text, sizeof text, "against CH%d, %s edges", cursors_.volts_channel() + 1,
                page == MeasurePage::kBetweenRising ? "rising" : "falling");
  row.push_back({kBetweenColumns[4] + 10, text, TtlColor});
  return row;
}

std::array<records::Measurements, 4> StatusStrip::measure_gated() const {
  std::array<records::Measurements, 4> m;
  const auto gate = gate_range(settings_.gate(), cursors_);
  if (!gate) return m;
  for (size_t ch = 0; ch < 4; ++ch) {
    const auto& r = records_[ch];
    if (!r || !r->damage.empty()) continue;
    const size_t came = std::min(r->points, r->levels.size());
    m[ch] = records::measure_record(*r, came, sound_scale(*r), *gate);   // pairs as pairs
  }
  return m;
}

StatusStrip::Row StatusStrip::channel_row(int ch,
                                          const std::array<records::Measurements, 4>& m) const {
  char name[16];
  std::snprintf(name, sizeof name, "CH%d", ch + 1);
  Row row{{0, name, ChColor[ch]}};
  if (settings_.page() == MeasurePage::kStatistics) return statistics_row(ch);
  if (!records_[ch]) return row;
  const MeasurePage page = settings_.page();
  if (const char* const* fields = page_fields(page)) {
    for (int i = 0; i < kPageColumns; ++i)
      if (const auto* f = records::measurement_field(fields[i]))
        row.push_back({kFirstColumn + i * kColumnWidth,
                       records::engineering_text(m[ch].*f->value, f->unit), ValColor});
    return row;
  }
  const int ref = cursors_.volts_channel();
  if (ch == ref) {
    row.push_back({kBetweenColumns[0], "reference", TtlColor});
  } else if (records_[ref]) {
    const auto edge =
        page == MeasurePage::kBetweenRising ? records::Edge::Rising : records::Edge::Falling;
    const auto d = records::measure_between(m[ref], m[ch], edge,
                                            records::record_scale(*records_[ref]).sample_interval_s);
    row.push_back({kBetweenColumns[0], records::engineering_text(d.delay_s, "s"), ValColor});
    row.push_back({kBetweenColumns[1], records::engineering_text(d.phase_deg, "deg"), ValColor});
  }
  const auto& r = *records_[ch];
  const size_t came = r.damage.empty() ? std::min(r.points, r.levels.size()) : 0;
  auto volts = [&](int which) -> std::optional<double> {
    const auto index = cursors_.at(which);
    if (!index || size_t(*index) >= came || !records::position_div(r)) return std::nullopt;
    return records::volts_at(r, size_t(*index));
  };
  const auto va = volts(0), vb = volts(1);
  std::optional<double> d;
  if (va && vb) d = *vb - *va;
  row.push_back({kBetweenColumns[2], records::engineering_text(va, "V"), ValColor});
  row.push_back({kBetweenColumns[3], records::engineering_text(vb, "V"), ValColor});
  row.push_back({kBetweenColumns[4], records::engineering_text(d, "V"), ValColor});
  return row;
}

// The statistics of the chosen measurement over the reads counted since the reset.
StatusStrip::Row StatusStrip::statistics_row(int ch) const {
  Row row{{0, records::channel_name(unsigned(ch)), ChColor[ch]}};
  if (!tally_) return row;
  const records::MeasurementField& f = records::kMeasurementTable[tally_->field];
  const records::RunningStat& s = tally_->stats.of(unsigned(ch), tally_->field);
  row.push_back({kBetweenColumns[0], std::to_string(s.count()), ValColor});
  const std::optional<double> values[4] = {s.min(), s.max(), s.mean(), s.stddev()};
  for (int i = 0; i < 4; ++i)
    row.push_back({kBetweenColumns[i + 1], records::engineering_text(values[i], f.unit), ValColor});
  // The instrument's own measurement beside the viewer's (Q), in the error colour and marked
  // where the two differ.
  const Opinion& o = opinions_[size_t(ch)];
  if (!o.text.empty())
    row.push_back({kBetweenColumns[4] + 10, o.differs ? o.text + "!" : o.text,
                   o.differs ? ErrColor : ValColor});
  return row;
}

}  // namespace ui
