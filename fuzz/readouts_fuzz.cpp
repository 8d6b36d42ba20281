// Fuzz target: the readout formatters and the trigger-level conversion given any stored
// texts and any scale, then the readouts, markers and traces drawn from any settings that
// the readers can store. Input, in order: three setting texts of 9 bytes (time per division,
// position, level), VScale, the output buffer size, a channel index and a magnification step
// (all for the formatters); then for the screen the four VScale, GndPosi, Probe and
// TdsDispCH values, TrigPoint, a byte of codes each for Coupling, Bandwidth and Invert,
// TrigCH, a byte of view switches, the magnify window's first sample, and samples for the
// records (repeated over each record).
//
// Checked besides the sanitizers: every text ends within the buffer given; a readout value
// has its table's width or is the stored text as the readout shows an unreadable one; the
// volts per division of CH1 to CH4 fill 10 cells.
#include <cstring>
#include <memory>
#include <string>

#include "byte_reader.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "display/readout_format.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "scope/scope.h"
#include "support/virtual_pc.h"

namespace fuzzing {
namespace {

// A setting text in an array of exactly its longest length, without a zero byte unless the
// input brings one, so that the sanitizer sees any reading past it.
struct ExactText {
  std::unique_ptr<char[]> chars{new char[kSettingTextMax]};
  explicit ExactText(ByteReader& in) {
    const std::string s = in.bytes(kSettingTextMax);
    std::memset(chars.get(), 0, kSettingTextMax);
    std::memcpy(chars.get(), s.data(), s.size());
  }
  const char* get() const { return chars.get(); }
  // The text as a readout shows it when it cannot be read: up to its zero byte or its
  // longest length, with or without its first decimal point.
  std::string stored(bool drop_point) const {
    std::string s(chars.get(), strnlen(chars.get(), kSettingTextMax));
    if (drop_point) {
      const size_t p = s.find('.');
      if (p != std::string::npos) s.erase(p, 1);
    }
    return s;
  }
};

// Calls format(out, n) into a buffer of exactly n bytes and returns the text.
template <typename F>
std::string format_into(size_t n, F format) {
  std::unique_ptr<char[]> out(new char[n == 0 ? 1 : n]);
  std::memset(out.get(), 0x55, n == 0 ? 1 : n);
  format(out.get(), n);
  if (n == 0) return "";
  fuzz_expect(std::memchr(out.get(), 0, n) != nullptr, "a readout text without zero byte");
  return out.get();
}

void expect_value(const std::string& v, size_t width, const std::string& unread,
                  const char* what) {
  if (v.size() != width && v != unread) fuzz_fail(what);
}

void check_formatters(ByteReader& in) {
  const ExactText scale(in), posi(in), level(in);
  const uint32_t vscale = in.u32();
  const size_t n = in.byte() % 24;
  const uint16_t ch = in.u16();
  const uint16_t mag = in.u16();

  // Any buffer size: the text is cut and still ends within it.
  format_into(n, [&](char* o, size_t k) { format_time_div(o, k, scale.get()); });
  format_into(n, [&](char* o, size_t k) { format_trig_pos(o, k, posi.get()); });
  format_into(n, [&](char* o, size_t k) { format_trig_level(o, k, level.get()); });
  format_into(n, [&](char* o, size_t k) { format_mag_time_div(o, k, scale.get(), mag); });
  format_into(n, [&](char* o, size_t k) { format_volts_div(o, k, ch, vscale); });

  // The buffer the readouts use: fixed widths, or the text as stored.
  constexpr size_t kReadout = 16;
  using Format = void (*)(char*, size_t, const char*);
  auto readout = [&](Format f, const ExactText& t) {
    return format_into(kReadout, [&](char* o, size_t k) { f(o, k, t.get()); });
  };
  expect_value(readout(format_time_div, scale), 8, scale.stored(false),
               "time per division of an odd width");
  expect_value(readout(format_trig_pos, posi), 8, posi.stored(true),
               "trigger position of an odd width");
  expect_value(readout(format_trig_level, level), 7, level.stored(true),
               "trigger level of an odd width");
  for (uint16_t m = 0; m < 4; ++m) {
    const std::string v = format_into(
        kReadout, [&](char* o, size_t k) { format_mag_time_div(o, k, scale.get(), m); });
    expect_value(v, 6, scale.stored(false), "magnified time per division of an odd width");
  }
  // Up to 1000 V per division in ten cells (a 1000x probe at 1 V/div).
  if (vscale <= 100000000)
    for (uint16_t c = 0; c < 4; ++c) {
      const std::string v =
          format_into(kReadout, [&](char* o, size_t k) { format_volts_div(o, k, c, vscale); });
      fuzz_expect(v.size() == 10, "volts per division of an odd width");
    }

  trig_level_offset(level.get(), vscale);
  trig_level_offset(posi.get(), static_cast<uint32_t>(ch) * 25u);
}

void set_text(char (&dst)[10], const std::string& s) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, s.data(), s.size() < 9 ? s.size() : 9);
}

void draw_screen(ByteReader& in) {
  testing_pc::VirtualPc pc;
  init_scale();
  set_text(TimeScale, in.bytes(9));
  set_text(MainPosi, in.bytes(9));
  set_text(TrigLevel, in.bytes(9));
  // The trigger point from the time base and position texts, as read_horizontal works it.
  const uint16_t tp = trig_point_from(TimeScale, MainPosi);
  for (int ch = 0; ch < 4; ++ch) {
    VScale[ch] = in.u32();
    GndPosi[ch] = static_cast<int16_t>(in.u16());
    Probe[ch] = in.u16();
    TdsDispCH[ch] = in.u16();
  }
  const uint16_t point = in.u16();
  TrigPoint = (point & 0x8000) ? tp : point;
  const uint8_t coupling = in.byte(), bandwidth = in.byte(), invert = in.byte();
  for (int ch = 0; ch < 4; ++ch) {
    Coupling[ch] = static_cast<uint16_t>((coupling >> (2 * ch)) & 3u);
    Bandwidth[ch] = static_cast<uint16_t>(((bandwidth >> (2 * ch)) & 3u) % 3);
    Invert[ch] = static_cast<uint16_t>(((invert >> (2 * ch)) & 3u) % 3);
  }
  TrigCH = in.byte() & 7u;
  const uint8_t view = in.byte();
  for (int ch = 0; ch < 4; ++ch) DispWave[ch] = (view >> ch) & 1u;
  DispSwTrig = (view >> 4) & 1u;
  DispSwMainPosi = (view >> 5) & 1u;
  DispSwChDat = (view >> 6) & 1u;
  const bool magnify = (view & 0x80) != 0;
  const uint16_t layout = in.byte() % 3;
  const uint16_t mag_mode = in.byte() % 4;
  const int16_t top = static_cast<int16_t>(in.u16() % 2501);
  const std::string samples = in.rest();
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < kRecordPoints; ++i) {
      const size_t k = static_cast<size_t>(ch * kRecordPoints + i);
      Curve[ch][i] = samples.empty() ? 0 : static_cast<signed char>(samples[k % samples.size()]);
    }

  if (magnify) {
    MagType = 1;
    DispType = 1;
    set_DispType(1);
    MagTop = top;
    MagMode = mag_mode;
    set_MagMode(mag_mode);
    re_disp_screen();
    re_mag_disp();
  } else {
    DispType = layout;
    set_DispType(layout);
    re_disp_screen();
  }
  disp_ch_dat();
  disp_trig_level();
}

}  // namespace

void fuzz_readouts(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  check_formatters(in);
  if (!in.empty()) draw_screen(in);
}

}  // namespace fuzzing
