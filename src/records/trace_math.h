// Traces made from channels: the math trace (A+B, A-B, A*B, -A, in volts whatever the two
// channels' scales) and the XY pairs of one channel against another in divisions of each
// channel's own scale. Both cover the samples that came in both records, and nothing when a
// record's volts cannot be known.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records/channel_record.h"
#include "records/record_volts.h"

namespace records {

enum class MathOp { Sum, Difference, Product, Negate };
constexpr int kMathOps = 4;

bool math_uses_b(MathOp op);

struct MathTrace {
  std::string name;           // "CH1+CH2", "CH1-CH2", "CH1*CH2", "-CH1"
  const char* unit = "V";     // "V", or "VV" for a product
  std::vector<double> values; // in `unit`; empty when it cannot be made (see why_not)
  double units_per_div = 0;   // the trace's own scale
  bool whole = false;
  std::string why_not;
};

// The pure combination of n samples.
void combine(MathOp op, const double* a, const double* b, double* out, size_t n);

// The trace's scale: the larger of the two channels' for a sum or difference, their product
// for a product, A's for -A.
double math_units_per_div(MathOp op, double a_per_div, double b_per_div);

// `b` is not looked at for -A.
MathTrace math_trace(MathOp op, const ChannelRecord& a, const ChannelRecord& b);
MathTrace math_trace(MathOp op, const RecordVolts& a, const RecordVolts& b, unsigned a_ch,
                     unsigned b_ch);

struct XyPoint {
  double x_div, y_div;        // volts over the channel's volts per division, from its ground
};

struct XyTrace {
  std::vector<XyPoint> points;
  double x_per_div = 0, y_per_div = 0;
  std::string why_not;
};

XyTrace xy_trace(const ChannelRecord& x, const ChannelRecord& y);

}  // namespace records
