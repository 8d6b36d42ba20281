// Fuzz target: the five settings readers, each answered with a reply of any contents, as the
// instrument would send it over the line. Input: byte 0 chooses the readers, one bit each in
// this order: read_sel_ch, read_ch_condition(0) to (3), read_horizontal, read_trig_ch,
// read_trig_level (none set: read_sel_ch); byte 1 holds flags: bit 0 ends each reply with a
// CR, bit 1 fills RxBuf with byte 2 (a nonzero value) first, as stale bytes of earlier
// receptions; bit 2 starts from the load-time state instead of the start values. The rest
// is the reply text, sent in answer to every query; what follows a CR inside it stands in
// front of the next reply, as on the line.
//
// Checked: a reply with one CR, at its end, is received; a reader that returns 1 has
// changed nothing (read_trig_ch only sets TrigCH to 7); a reader changes only its own
// settings, and none whose keyword the received line lacks; the state stays in range.
#include <cstring>
#include <string>

#include "byte_reader.h"
#include "display/display.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "line_harness.h"
#include "scope/scope.h"

namespace fuzzing {
namespace {

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kClockStepNs = 50000;   // coarse: the commands' pacing waits are long
// A reply character every 200 us: a byte read takes three clock steps.
constexpr uint32_t kReplyBaud = 50000;

enum Reader { kSel, kCh0, kCh1, kCh2, kCh3, kHorizontal, kTrigCh, kTrigLevel };

// The mirror with every field that `r` may write taken from `from`.
Mirror with_fields_of(Mirror m, const Mirror& from, int r, const char* line) {
  // A field may change only when its keyword is in the line received.
  auto has = [line](const char* k) { return std::strstr(line, k) != nullptr; };
  switch (r) {
    case kSel:
      for (int n = 0; n < 4; ++n) {
        const char key[4] = {'C', 'H', static_cast<char>('1' + n), 0};
        if (has(key)) m.tds_disp_ch[n] = from.tds_disp_ch[n];
      }
      break;
    case kHorizontal:
      if (has("SCALE")) std::memcpy(m.time_scale, from.time_scale, sizeof m.time_scale);
      if (has("POSITION")) std::memcpy(m.main_posi, from.main_posi, sizeof m.main_posi);
      m.trig_point = from.trig_point;
      break;
    case kTrigCh:
      m.trig_ch = from.trig_ch;
      break;
    case kTrigLevel:
      if (has("LEVEL")) std::memcpy(m.trig_level, from.trig_level, sizeof m.trig_level);
      break;
    default: {
      const int ch = r - kCh0;
      if (has("PROBE")) m.probe[ch] = from.probe[ch];
      if (has("SCALE")) m.vscale[ch] = from.vscale[ch];
      if (has("POSITION")) m.gnd_posi[ch] = from.gnd_posi[ch];
      if (has("COUPLING")) m.coupling[ch] = from.coupling[ch];
      if (has("BANDWIDTH")) m.bandwidth[ch] = from.bandwidth[ch];
      if (has("INVERT")) m.invert[ch] = from.invert[ch];
      break;
    }
  }
  return m;
}

uint16_t call_reader(int r) {
  switch (r) {
    case kSel:
      return read_sel_ch();
    case kHorizontal:
      return read_horizontal();
    case kTrigCh:
      return read_trig_ch();
    case kTrigLevel:
      return read_trig_level();
    default:
      return read_ch_condition(static_cast<uint16_t>(r - kCh0));
  }
}

}  // namespace

void fuzz_settings_readers(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  uint8_t readers = in.byte();
  const uint8_t flags = in.byte();
  const uint8_t stale = in.byte();
  const bool end_with_cr = (flags & 1) != 0;
  std::string reply = in.rest();
  if (end_with_cr) reply.push_back('\r');
  if (readers == 0) readers = 1;

  LineHarness h(kClockStepNs);
  if ((flags & 4) == 0) init_scale();
  if ((flags & 2) != 0) std::memset(RxBuf, stale == 0 ? 1 : stale, sizeof RxBuf);
  // Once the reply is in, a key ends a wait that it leaves open (no CR, or a CR lost when
  // the bytes left over from a reply overran the UART while the next query was sent), as a
  // user would.
  h.line().set_responder([&reply, &h](TimelineLine& line) {
    line.reply(reply, 100000, kReplyBaud);
    h.arm_closing_key();
  });
  // One CR, at the end: nothing can be left over or lost, the first reply must be received.
  const bool single_line = end_with_cr && reply.find('\r') == reply.size() - 1;

  bool first = true;
  for (int r = kSel; r <= kTrigLevel; ++r) {
    if ((readers & (1u << r)) == 0) continue;
    h.pc().keys().clear();
    h.set_deadline(h.now() + 10000 * kMs + reply.size() * 2 * kMs);
    const Mirror before = Mirror::take();
    const uint16_t result = call_reader(r);
    const Mirror after = Mirror::take();
    LineHarness::check_state();
    const bool must_receive = first && single_line;
    first = false;
    if (result != 0) {
      fuzz_expect(!must_receive, "a reply that ends with its CR was not received");
      Mirror expect = before;
      if (r == kTrigCh) expect.trig_ch = 7;
      fuzz_expect(after == expect, "a reader that gave up changed the state");
      continue;
    }
    fuzz_expect(std::memchr(RxBuf, 0, sizeof RxBuf) != nullptr, "a reply without zero byte");
    fuzz_expect(with_fields_of(before, after, r, RxBuf) == after,
                "a reader changed a setting that is not its own or whose keyword is missing");
  }
}

}  // namespace fuzzing
