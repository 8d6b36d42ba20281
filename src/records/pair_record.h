// A peak-detect record: 1250 (minimum, maximum) pairs, pair k at levels 2k and 2k + 1, each
// the extremes the instrument saw over the two sample intervals from point 2k on. Its
// measurements take the pairs as what they are: the extremes from the minima and maxima,
// mean, RMS and frequency from the pairs' midpoints, one every two sample intervals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/measurements.h"

namespace records {

constexpr size_t kPairsPerRecord = 1250;

// `n` levels came (a cut read: the pairs whose maximum came); the gate is in samples.
Measurements measure_pairs(const int16_t* levels, size_t n, const RecordScale& scale,
                           Gate gate = {});

struct ChannelRecord;
// The measurements of the first n levels of a record as its point format says: as pairs for
// a peak-detect record, as samples otherwise.
Measurements measure_record(const ChannelRecord& r, size_t n, const RecordScale& scale,
                            Gate gate = {});

}  // namespace records
