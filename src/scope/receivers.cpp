// Reception of the instrument's CR-terminated reply lines into RxBuf: untimed (ended only
// by the line's CR or a key) and timed (also ended when the tick count moves on while a
// character is awaited).
#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"
#include "scope/scope.h"

namespace {

constexpr char CR = '\r';
// Characters of a line kept in front of its CR: the CR and the zero byte behind them must
// still fit into RxBuf.
constexpr uint16_t kLineKeep = kRxBufSize - 2;

// Stores a received character. A line longer than RxBuf can hold keeps its first characters
// and its CR; what lies between is dropped, so the buffer is never written past its end.
void store_reply_char(uint16_t& i, char c) {
  if (i < kLineKeep || (c == CR && i == kLineKeep)) RxBuf[i++] = c;
}

// The timed wait for a character has run out. The first character must come before the
// tick count moves on. After it, only a gap of a whole tick period ends the reception: a
// reply that runs across a tick boundary byte after byte (more often than not at 4800 baud
// and below, where a reply takes 35 ms and more) has not timed out.
bool timed_out(uint32_t ref, uint16_t received) {
  if (received == 0) return *Count55mS != ref;
  return ticks_since(ref) >= 2;
}

// Receives one line into RxBuf. Untimed, a receive error is reported and the flagged
// character taken on the next pass (the status readings have cleared its error bits); timed,
// the wait also ends when the tick count moves on while a character is awaited, and a receive
// error ends the reception.
uint16_t receive_line(bool timed) {
  uint32_t ref = timed ? *Count55mS : 0;
  uint16_t i = 0;
  char c = 0;
  while (c != CR) {
    uint8_t lsr;
    while (!((lsr = inportb(ComBaseAdr + kUartLsr)) & kLsrDataReady)) {
      if (kbhit()) {
        if (timed)
          disp_msg0c(" Stop by Key !", ErrColor);
        else
          disp_msg3c("Stop by Key !", ErrColor);
        take_key();
        return 1;
      }
      if (timed && timed_out(ref, i)) {
        disp_msg0c(" Time out !", ErrColor);
        return 1;
      }
    }
    if (timed) ref = *Count55mS;
    if (line_errors(lsr) != 0) {
      if (timed) {
        disp_msg0c(" Rx Err!", ErrColor);
        return 1;
      }
      disp_msg1c(" Rx Err!", ErrColor);
      continue;
    }
    c = static_cast<char>(inportb(ComBaseAdr + kUartData));
    store_reply_char(i, c);
  }
  RxBuf[i] = 0;
  return 0;
}

}  // namespace

uint16_t rcv_tds_dat() { return receive_line(false); }
uint16_t rcv_tds_dat_t() { return receive_line(true); }
