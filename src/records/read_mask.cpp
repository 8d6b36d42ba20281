// Building a mask's bands from a saved read and checking reads against them.
#include "records/read_mask.h"

#include <algorithm>
#include <cmath>

#include "records/channel_record.h"
#include "records/measurements.h"
#include "records/read_condition.h"

namespace records {

std::optional<MaskTolerance> parse_tolerance(const std::string& text, std::string* why) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) {
    if (why) *why = "expected VOLTS,SECONDS";
    return std::nullopt;
  }
  MaskTolerance t;
  std::string reason;
  size_t pos = 0;
  const std::string volts = text.substr(0, comma), seconds = text.substr(comma + 1);
  const auto v = parse_scaled_number(volts, &pos, &reason);
  if (!v || pos != volts.size() || *v < 0) {
    if (why) *why = "volts: " + (v ? std::string("expected a number of 0 or more") : reason);
    return std::nullopt;
  }
  pos = 0;
  const auto s = parse_scaled_number(seconds, &pos, &reason);
  if (!s || pos != seconds.size() || *s < 0) {
    if (why) *why = "seconds: " + (s ? std::string("expected a number of 0 or more") : reason);
    return std::nullopt;
  }
  t.volts = *v;
  t.seconds = *s;
  return t;
}

std::optional<ReadMask> ReadMask::from_read(const std::vector<ChannelRecord>& saved,
                                            MaskTolerance tolerance, std::string* why) {
  ReadMask mask;
  mask.tolerance_ = tolerance;
  for (const ChannelRecord& r : saved) {
    const size_t n = saved_points(r);
    if (n < 2) continue;
    const auto t0 = sample_time(r, 0), t1 = sample_time(r, 1);
    if (!t0 || !t1 || *t1 <= *t0) continue;
    std::vector<double> v(n);
    bool all = true;
    for (size_t i = 0; i < n && all; ++i) {
      const auto x = saved_volts(r, i);
      if (!x) all = false;
      else v[i] = *x;
    }
    if (!all) continue;
    Band b;
    b.channel = r.channel;
    b.first_s = *t0;
    b.step_s = *t1 - *t0;
    const auto v0 = level_volts(r, 0), v1 = level_volts(r, 1);
    if (v0 && v1 && *v1 != *v0) {
      b.volts_per_level = *v1 - *v0;
      b.ground_level = -*v0 / b.volts_per_level;
    }
    // Each instant's band: the extremes within the time tolerance, widened by the volts'.
    const size_t reach = size_t(std::floor(tolerance.seconds / b.step_s + 1e-9));
    b.low_v.resize(n);
    b.high_v.resize(n);
    for (size_t k = 0; k < n; ++k) {
      const size_t from = k > reach ? k - reach : 0, to = std::min(n - 1, k + reach);
      const auto [lo, hi] = std::minmax_element(v.begin() + long(from), v.begin() + long(to) + 1);
      b.low_v[k] = *lo - tolerance.volts;
      b.high_v[k] = *hi + tolerance.volts;
    }
    mask.bands_.push_back(std::move(b));
  }
  if (mask.bands_.empty()) {
    if (why) *why = "no channel of it has volts and times to make a mask of";
    return std::nullopt;
  }
  return mask;
}

std::vector<std::string> ReadMask::check(const std::vector<ChannelRecord>& read) const {
  std::vector<std::string> failures;
  for (const Band& b : bands_) {
    const ChannelRecord* r = nullptr;
    for (const ChannelRecord& c : read)
      if (c.channel == b.channel) r = &c;
    if (!r) continue;
    const std::string name = channel_name(b.channel);
    const size_t n = saved_points(*r);
    size_t outside = 0, covered = 0;
    std::string first;
    for (size_t i = 0; i < n; ++i) {
      const auto t = sample_time(*r, i);
      const auto v = saved_volts(*r, i);
      if (!t || !v) continue;
      const double at = std::round((*t - b.first_s) / b.step_s);
      if (at < 0 || at >= double(b.low_v.size())) continue;
      ++covered;
      const size_t k = size_t(at);
      if (*v >= b.low_v[k] && *v <= b.high_v[k]) continue;
      if (outside++ == 0)
        first = name + " outside the mask at " + engineering_text(*t, "s") + ": " +
                engineering_text(*v, "V") + ", the mask " + engineering_text(b.low_v[k], "V") +
                " to " + engineering_text(b.high_v[k], "V");
    }
    if (outside)
      failures.push_back(first + "; " + std::to_string(outside) + " samples");
    else if (covered == 0)
      failures.push_back(name + " has no sample in the mask's time (or no volts)");
  }
  return failures;
}

}  // namespace records
