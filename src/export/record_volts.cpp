// Volts of a record's samples with the same single rounding as the CSV rows.
#include "export/record_volts.h"

#include <algorithm>

namespace records {

RecordVolts record_volts(const ChannelRecord& r) {
  RecordVolts out;
  const std::string name = "CH" + std::to_string(r.channel + 1);
  if (!r.damage.empty()) {
    out.why_not = name + " damaged";
  } else if (r.vscale == 0 || !position_div(r)) {
    out.why_not = name + " scale not read";
  } else {
    const size_t came = std::min(r.points, r.levels.size());
    if (came == 0) {
      out.why_not = name + " not read";
      return out;
    }
    out.volts_per_div = double(r.vscale) / 100000.0;
    out.whole = came == size_t(kRecordLength) && r.levels.size() == size_t(kRecordLength);
    out.volts.resize(came);
    for (size_t i = 0; i < came; ++i)
      out.volts[i] = double(r.levels[i] - r.gnd_posi) * double(r.vscale) / 2.5e6;
  }
  return out;
}

}  // namespace records
