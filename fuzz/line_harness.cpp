// Virtual PC with a timeline of line events for the fuzz targets.
#include "line_harness.h"

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "fuzz_check.h"
#include "link/link.h"
#include "pc/machine.h"

namespace fuzzing {

Mirror Mirror::take() {
  Mirror m;
  std::memset(&m, 0, sizeof m);
  std::memcpy(m.probe, Probe, sizeof Probe);
  std::memcpy(m.vscale, VScale, sizeof VScale);
  std::memcpy(m.gnd_posi, GndPosi, sizeof GndPosi);
  std::memcpy(m.coupling, Coupling, sizeof Coupling);
  std::memcpy(m.bandwidth, Bandwidth, sizeof Bandwidth);
  std::memcpy(m.invert, Invert, sizeof Invert);
  std::memcpy(m.tds_disp_ch, TdsDispCH, sizeof TdsDispCH);
  std::memcpy(m.time_scale, TimeScale, sizeof TimeScale);
  std::memcpy(m.main_posi, MainPosi, sizeof MainPosi);
  std::memcpy(m.trig_level, TrigLevel, sizeof TrigLevel);
  m.trig_point = TrigPoint;
  m.trig_ch = TrigCH;
  return m;
}

bool Mirror::operator==(const Mirror& o) const { return std::memcmp(this, &o, sizeof o) == 0; }

void TimelineLine::add(const pc::RxChar& c, uint64_t at_ns) {
  if (!items_.empty() && at_ns < items_.back().at_ns) at_ns = items_.back().at_ns;
  items_.push_back({c, at_ns});
}

void TimelineLine::reply(const std::string& bytes, uint64_t delay_ns, uint32_t baud) {
  const uint64_t char_ns = (10ull * 1000000000ull + baud - 1) / baud;
  uint64_t t = sent_end_ns_ + delay_ns;
  for (char b : bytes) {
    pc::RxChar c;
    c.value = static_cast<uint8_t>(b);
    add(c, t += char_ns);
  }
}

void TimelineLine::transmit(uint8_t byte, uint64_t start_ns) {
  sent_end_ns_ = start_ns + line_.char_ns();
  if (byte == '\r' && responder_) responder_(*this);
}

bool TimelineLine::receive(uint64_t now_ns, pc::RxChar* out) {
  if (next_ >= items_.size() || items_[next_].at_ns > now_ns) return false;
  *out = items_[next_++].c;
  return true;
}

class LineHarness::Hook final : public pc::PollHook {
 public:
  explicit Hook(LineHarness& h) : h_(h) {}
  void poll(pc::Machine&, bool) override { h_.poll(); }

 private:
  LineHarness& h_;
};

LineHarness::LineHarness(uint64_t clock_step_ns)
    : pc_(clock_step_ns), hook_(std::make_unique<Hook>(*this)) {
  pc_.use_serial_backend(line_);
  pc_.machine().add_poll_hook(hook_.get());
  ComBaseAdr = 0x3F8;
  com_set(ComBaseAdr, 6, 3, 0, 0);
  clr_msg0();
  clr_msg1();
  clr_msg2();
  clr_msg3();
}

LineHarness::~LineHarness() = default;

void LineHarness::byte_at(uint8_t value, uint8_t flags, uint64_t at_ns) {
  pc::RxChar c;
  c.value = value;
  c.parity_error = (flags & kParity) != 0;
  c.framing_error = (flags & kFraming) != 0;
  c.overrun = (flags & kOverrun) != 0;
  c.line_break = (flags & kBreak) != 0;
  line_.add(c, at_ns);
}

void LineHarness::key_at(uint64_t at_ns, uint8_t code, bool extended) {
  if (!keys_.empty() && at_ns < keys_.back().at_ns) keys_sorted_ = false;
  keys_.push_back({at_ns, code, extended});
}

bool LineHarness::timeline_done() {
  return line_.pending() == 0 && next_key_ >= keys_.size();
}

void LineHarness::arm_closing_key() { closing_armed_ = true; }

void LineHarness::poll() {
  if (!keys_sorted_) {
    std::stable_sort(keys_.begin() + static_cast<long>(next_key_), keys_.end(),
                     [](const TimedKey& a, const TimedKey& b) { return a.at_ns < b.at_ns; });
    keys_sorted_ = true;
  }
  const uint64_t t = now();
  pc::Keyboard& kb = pc_.keys();
  while (next_key_ < keys_.size() && keys_[next_key_].at_ns <= t) {
    const TimedKey& k = keys_[next_key_++];
    if (k.extended)
      kb.press_extended(k.code);
    else
      kb.press(k.code);
  }
  if (closing_armed_ && timeline_done() && !kb.waiting()) {
    closing_armed_ = false;
    kb.press('k');
  }
  fuzz_expect(t <= deadline_ns_, "a wait went on past the end of the input and a key press");
}

namespace {

template <size_t N>
bool ends_within(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

}  // namespace

void LineHarness::check_state() {
  fuzz_expect(ends_within(TimeScale) && ends_within(MainPosi) && ends_within(TrigLevel),
              "a setting text has no zero byte within its array");
  fuzz_expect(ends_within(Msg0s) && ends_within(Msg1s) && ends_within(Msg2s) &&
                  ends_within(Msg3s),
              "a message line has no zero byte within its array");
  fuzz_expect(TrigCH <= 7, "TrigCH outside 0..7");
  for (int ch = 0; ch < 4; ++ch) {
    fuzz_expect(Coupling[ch] <= 3 && Bandwidth[ch] <= 2 && Invert[ch] <= 2,
                "a channel setting code outside its label table");
    for (int i = 0; i <= kRecordPoints; ++i)
      fuzz_expect(Curve[ch][i] >= -128 && Curve[ch][i] <= 127, "a sample outside 8 bits");
  }
}

}  // namespace fuzzing
