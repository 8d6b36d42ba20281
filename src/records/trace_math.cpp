// Math and XY traces from the records' volts.
#include "records/trace_math.h"

#include <algorithm>

namespace records {

bool math_uses_b(MathOp op) { return op != MathOp::Negate; }

void combine(MathOp op, const double* a, const double* b, double* out, size_t n) {
  switch (op) {
    case MathOp::Sum:
      for (size_t i = 0; i < n; ++i) out[i] = a[i] + b[i];
      break;
    case MathOp::Difference:
      for (size_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
      break;
    case MathOp::Product:
      for (size_t i = 0; i < n; ++i) out[i] = a[i] * b[i];
      break;
    case MathOp::Negate:
      for (size_t i = 0; i < n; ++i) out[i] = -a[i];
      break;
  }
}

double math_units_per_div(MathOp op, double a_per_div, double b_per_div) {
  switch (op) {
    case MathOp::Sum:
    case MathOp::Difference: return std::max(a_per_div, b_per_div);
    case MathOp::Product: return a_per_div * b_per_div;
    case MathOp::Negate: return a_per_div;
  }
  return a_per_div;
}

MathTrace math_trace(MathOp op, const RecordVolts& a, const RecordVolts& b, unsigned a_ch,
                     unsigned b_ch) {
  MathTrace t;
  const std::string an = channel_name(a_ch), bn = channel_name(b_ch);
  switch (op) {
    case MathOp::Sum: t.name = an + "+" + bn; break;
    case MathOp::Difference: t.name = an + "-" + bn; break;
    case MathOp::Product: t.name = an + "*" + bn; t.unit = "VV"; break;
    case MathOp::Negate: t.name = "-" + an; break;
  }
  const bool two = math_uses_b(op);
  if (!a.why_not.empty() || (two && !b.why_not.empty())) {
    t.why_not = !a.why_not.empty() ? a.why_not : b.why_not;
    return t;
  }
  const size_t n = two ? std::min(a.volts.size(), b.volts.size()) : a.volts.size();
  t.values.resize(n);
  combine(op, a.volts.data(), two ? b.volts.data() : nullptr, t.values.data(), n);
  t.units_per_div = math_units_per_div(op, a.volts_per_div, two ? b.volts_per_div : 0.0);
  t.whole = a.whole && (!two || b.whole);
  return t;
}

MathTrace math_trace(MathOp op, const ChannelRecord& a, const ChannelRecord& b) {
  const RecordVolts av = record_volts(a);
  const RecordVolts bv = math_uses_b(op) ? record_volts(b) : RecordVolts{};
  return math_trace(op, av, bv, a.channel, b.channel);
}

XyTrace xy_trace(const ChannelRecord& x, const ChannelRecord& y) {
  XyTrace t;
  const RecordVolts xv = record_volts(x), yv = record_volts(y);
  if (!xv.why_not.empty() || !yv.why_not.empty()) {
    t.why_not = !xv.why_not.empty() ? xv.why_not : yv.why_not;
    return t;
  }
  t.x_per_div = xv.volts_per_div;
  t.y_per_div = yv.volts_per_div;
  const size_t n = std::min(xv.volts.size(), yv.volts.size());
  t.points.resize(n);
  for (size_t i = 0; i < n; ++i)
    t.points[i] = XyPoint{xv.volts[i] / t.x_per_div, yv.volts[i] / t.y_per_div};
  return t;
}

}  // namespace records
