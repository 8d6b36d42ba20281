// A mask from a saved read (--mask PATH --tolerance VOLTS,SECONDS): around each of its
// channels' traces, a band of VOLTS above its highest and below its lowest value within
// SECONDS either side of every instant. A read passes when every sample that came of every
// channel the mask has, where the mask's time covers it, lies within the band.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/channel_record.h"

namespace records {

struct MaskTolerance {
  double volts = 0;
  double seconds = 0;
};
// "VOLTS,SECONDS" with engineering suffixes ("0.2,10u"); nothing, with *why, otherwise.
std::optional<MaskTolerance> parse_tolerance(const std::string& text, std::string* why);

class ReadMask {
 public:
  // The band of one channel: at times first_s + k * step_s, from low_v[k] to high_v[k].
  struct Band {
    unsigned channel = 0;
    double first_s = 0, step_s = 0;
    std::vector<double> low_v, high_v;
    // The saved record's sample levels of the band: level = volts / volts_per_level + ground.
    double volts_per_level = 1, ground_level = 0;
  };

  // The mask of the saved read's channels; nothing, with *why, when none of them has volts
  // and times (a scale, a ground or a time base not read, a damaged block).
  static std::optional<ReadMask> from_read(const std::vector<ChannelRecord>& saved,
                                           MaskTolerance tolerance, std::string* why);

  // Nothing when the read passes; else one text per channel that left the band ("CH1
  // outside the mask at 1.23ms: 2.10V, the mask 0.85V to 1.95V; 57 samples").
  std::vector<std::string> check(const std::vector<ChannelRecord>& read) const;
  const std::vector<Band>& bands() const { return bands_; }
  MaskTolerance tolerance() const { return tolerance_; }

 private:
  std::vector<Band> bands_;
  MaskTolerance tolerance_;
};

}  // namespace records
