// A channel's record as the viewer keeps it after a whole read, for the tests and fuzz targets
// that write a record and read it back: CH1 at 0.5 V/div with a 10x probe, ground at the
// centre, DC, 0.5 ms/div, trigger CH1 at 0.2 V, read at 2026-12-20 10:15:00.000, and a
// sawtooth of levels from -50 to 49. Each user changes the fields its case is about.
#pragma once

#include <cstddef>

#include "records/channel_record.h"

namespace testing_records {

inline records::ChannelRecord sample_record(size_t points = records::kRecordLength) {
  records::ChannelRecord r;
  r.read_at = records::Stamp{2026, 12, 20, 10, 15, 0, 0};
  r.probe = 10;
  r.vscale = 50000;
  r.position = "0.0E0";
  r.gnd_posi = 0;
  r.coupling = 0;
  r.bandwidth = 0;
  r.invert = 0;
  r.time_scale = "5.0E-4";
  r.main_posi = "0.0E0";
  r.trig_ch = 0;
  r.trig_level = "2.0E-1";
  r.levels.resize(records::kRecordLength);
  for (size_t i = 0; i < r.levels.size(); ++i) r.levels[i] = int16_t(int(i % 100) - 50);
  r.points = points;
  return r;
}

}  // namespace testing_records
