// Fault shaping of the instrument's answers.
#include "sim/fault_plan.h"

#include <cmath>

#include "sim/random.h"

namespace sim {

namespace {

unsigned scope_bit(AnswerKind k) {
  switch (k) {
    case AnswerKind::Wakeup: return kScopeWakeup;
    case AnswerKind::Reply: return kScopeReplies;
    case AnswerKind::Curve: return kScopeCurve;
    case AnswerKind::Hardcopy: return kScopeHardcopy;
  }
  return 0;
}

uint64_t ms_to_ns(double ms) { return static_cast<uint64_t>(std::llround(ms * 1e6)); }

}  // namespace

bool FaultPlan::take(AnswerKind kind) {
  ++answers_;
  if (!f_.any() || !(f_.scope & scope_bit(kind))) return false;
  ++in_scope_;
  return in_scope_ % f_.every == 0;
}

std::vector<OutByte> FaultPlan::shape(std::string body, std::string_view terminator,
                                      bool faulty) {
  std::vector<OutByte> out;
  if (faulty && f_.silence) return out;
  if (faulty && f_.overlong > body.size()) {
    size_t pad = f_.overlong - body.size();
    for (size_t i = 0; i < pad; ++i) body.push_back(static_cast<char>('0' + i % 10));
  }
  if (!(faulty && f_.no_terminator)) body.append(terminator);

  std::string bytes = std::move(body);
  if (faulty && f_.garbage) {
    Random r(seed_, answers_, 0x6a);
    for (char& c : bytes) c = static_cast<char>(r.next() & 0xFF);
  }
  if (faulty && f_.nul_every) {
    std::string with_nuls;
    for (size_t i = 0; i < bytes.size(); ++i) {
      with_nuls.push_back(bytes[i]);
      if ((i + 1) % f_.nul_every == 0) with_nuls.push_back('\0');
    }
    bytes = std::move(with_nuls);
  }
  if (faulty && f_.cut_after && bytes.size() > f_.cut_after) bytes.resize(f_.cut_after);

  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(OutByte{static_cast<uint8_t>(c), 0, false});
  if (faulty && f_.restart_after && out.size() > f_.restart_after) {
    std::vector<OutByte> again(out.begin(), out.begin() + static_cast<long>(f_.restart_after));
    size_t restart_at = again.size();
    again.insert(again.end(), out.begin(), out.end());
    again[restart_at].pause_ns = ms_to_ns(f_.restart_pause_ms);
    out = std::move(again);
  }
  if (faulty && f_.stall_after && out.size() > f_.stall_after)
    out[f_.stall_after].pause_ns += ms_to_ns(f_.stall_ms);
  if (faulty && f_.byte_gap_ms > 0)
    for (size_t i = 1; i < out.size(); ++i) out[i].pause_ns += ms_to_ns(f_.byte_gap_ms);
  if (faulty && f_.parity_every)
    for (size_t i = f_.parity_every - 1; i < out.size(); i += f_.parity_every) out[i].spoil = true;
  return out;
}

}  // namespace sim
