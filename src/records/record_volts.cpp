// Volts of a record's samples with the same single rounding as the CSV rows.
#include "records/record_volts.h"

#include <algorithm>

namespace records {

RecordVolts record_volts(const ChannelRecord& r) {
  RecordVolts out;
  const std::string name = "CH" + std::to_string(r.channel + 1);
  if (!r.damage.empty()) {
    out.why_not = name + " damaged";
  } else if (const auto ground = ground_level(r); r.vscale == 0 || !ground) {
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
    // From the exact ground the position gives, as the CSV's volts (not the screen's whole
    // level gnd_posi).
    for (size_t i = 0; i < came; ++i) out.volts[i] = volts_of_level(r.levels[i], *ground, r.vscale);
  }
  return out;
}

}  // namespace records
