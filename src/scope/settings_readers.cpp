// The settings readers: each sends one query, receives the reply with the untimed receiver,
// echoes it on message line 2 and parses it by keyword into the instrument mirror. A keyword
// missing from the reply leaves its value as it was.
#include "state/viewer_state.h"
#include "display/display.h"
#include "scope/scope.h"

namespace {

// Appends up to 60 characters of RxBuf from `from` on to message line 2, ending earlier at a
// zero byte (the second piece may come from behind the reply's end, as the buffer holds it).
void echo_rxbuf_piece(uint16_t from) {
  char piece[61];
  copy_value_text(piece, sizeof piece, RxBuf + from, '\0');
  disp_msg2(piece);
}

}  // namespace

uint16_t read_sel_ch() {
  req_disp_ch();
  if (rcv_tds_dat() != 0) return 1;
  char sel[80];
  copy_value_text(sel, sizeof sel, RxBuf, '\0');
  disp_msg2(sel);
  static const char* const kChannel[4] = {"CH1", "CH2", "CH3", "CH4"};
  for (uint16_t n = 0; n < 4; ++n) {
    const char* v = find_value(sel, kChannel[n]);
    if (v != nullptr) TdsDispCH[n] = static_cast<uint16_t>(reply_int(v));
  }
  return 0;
}

uint16_t read_ch_condition(uint16_t ch) {
  if (ch > 3) return 1;
  req_vertical(ch);
  if (rcv_tds_dat() != 0) return 1;
  echo_rxbuf_piece(0);
  echo_rxbuf_piece(60);
  const char* v;
  if ((v = find_value(RxBuf, "PROBE")) != nullptr) Probe[ch] = probe_from_text(v);
  if ((v = find_value(RxBuf, "SCALE")) != nullptr) VScale[ch] = vscale_from_text(v);
  if ((v = find_value(RxBuf, "POSITION")) != nullptr) GndPosi[ch] = gndposi_from_text(v);
  if ((v = find_value(RxBuf, "COUPLING")) != nullptr) Coupling[ch] = coupling_from_text(v);
  if ((v = find_value(RxBuf, "BANDWIDTH")) != nullptr) Bandwidth[ch] = switch_from_text(v);
  if ((v = find_value(RxBuf, "INVERT")) != nullptr) Invert[ch] = switch_from_text(v);
  return 0;
}

uint16_t read_horizontal() {
  req_horizontal_main();
  if (rcv_tds_dat() != 0) return 1;
  disp_msg2(RxBuf);
  // The scale is stored up to its ";" (or the reply's CR when no field follows it), the
  // position to the end of the reply with its CR; both cut to the 9 characters they hold.
  // The trigger point is worked out from the reply's own numbers, which a cut text may have
  // lost the exponent of, and from the stored text only where the reply lacks the keyword.
  const char* scale = find_value(RxBuf, "SCALE");
  if (scale != nullptr) {
    char text[sizeof TimeScale];
    copy_value_text(text, sizeof text, scale, ';');
    copy_value_text(TimeScale, sizeof TimeScale, text, '\r');
  }
  const char* posi = find_value(RxBuf, "POSITION");
  if (posi != nullptr) copy_value_text(MainPosi, sizeof MainPosi, posi, '\0');
  TrigPoint = trig_point_from(scale != nullptr ? scale : TimeScale,
                              posi != nullptr ? posi : MainPosi);
  return 0;
}

// A query that a key abandons leaves the source not read (7); one that the loss of the
// device cut leaves it as it was, like every other reader.
uint16_t read_trig_ch() {
  const uint16_t before = TrigCH;
  TrigCH = 7;
  req_trig_ch();
  if (rcv_tds_dat() != 0) {
    if (RxLost) TrigCH = before;
    return 1;
  }
  disp_msg2(RxBuf);
  const char* v = find_value(RxBuf, "SOURCE");
  if (v != nullptr) TrigCH = trig_ch_from_text(v);
  return 0;
}

uint16_t read_trig_level() {
  req_trig_level();
  if (rcv_tds_dat() != 0) return 1;
  disp_msg2(RxBuf);
  const char* v = find_value(RxBuf, "LEVEL");
  if (v != nullptr) copy_value_text(TrigLevel, sizeof TrigLevel, v, '\0');
  return 0;
}
