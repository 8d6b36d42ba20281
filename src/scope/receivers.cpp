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
// Characters read away at most before a probe's answer is awaited (a sender that never stops).
constexpr int kMaxStaleChars = 4096;

// Stores a received character. A line longer than RxBuf can hold keeps its first characters
// and its CR; what lies between is dropped, so the buffer is never written past its end.
void store_reply_char(uint16_t& i, char c) {
  if (i < kLineKeep || (c == CR && i == kLineKeep)) RxBuf[i++] = c;
}

// How a reception waits and where its line ends.
struct Reception {
  bool timed;              // ends when the tick count moves on while a character is awaited
  bool first_gets_a_tick;  // the first character too may take a whole tick period
  bool lf_ends;            // LF ends a line as well as CR (leading line ends are skipped)
};

constexpr char LF = '\n';

bool is_line_end(char c) { return c == CR || c == LF; }

// The timed wait for a character has run out. The first character must come before the
// tick count moves on (for the detection's short tries). After it, and for a probe's answer
// also before it, only a gap of a whole tick period ends the reception: a reply that runs
// across a tick boundary byte after byte (more often than not at 4800 baud and below, where
// a reply takes 35 ms and more) has not timed out, nor has an answer that comes a few
// milliseconds late to a probe sent just before a tick.
bool timed_out(const Reception& r, uint32_t ref, uint16_t received) {
  if (received == 0 && !r.first_gets_a_tick) return *Count55mS != ref;
  return ticks_since(ref) >= 2;
}

// Reads away the rest of a line that is coming in, up to its line end (CR, or LF as well),
// while its characters follow each other within a tick period, never more than
// kMaxStaleChars of them; a key stops it.
void read_to_line_end(bool lf_ends) {
  uint32_t ref = *Count55mS;
  for (int n = 0; n < kMaxStaleChars && ticks_since(ref) < 2;) {
    if (!(inportb(ComBaseAdr + kUartLsr) & kLsrDataReady)) {
      if (kbhit()) return;
      continue;
    }
    ref = *Count55mS;
    ++n;
    const char c = static_cast<char>(inportb(ComBaseAdr + kUartData));
    if (c == CR || (lf_ends && c == LF)) return;
  }
}

// Waits until a character is ready. 0: ready, with the status reading that saw it in
// *lsr; 1: a key or the time-out ended the wait (reported). A key that ends the wait in the
// middle of a reply leaves no rest of it on the line: read away to its line end, it cannot
// stand in front of the next reply.
uint16_t await_char(const Reception& r, uint32_t ref, uint16_t received, uint8_t* lsr) {
  while (!((*lsr = inportb(ComBaseAdr + kUartLsr)) & kLsrDataReady)) {
    if (kbhit()) {
      if (r.timed)
        disp_msg0c(" Stop by Key !", ErrColor);
      else
        disp_msg3c("Stop by Key !", ErrColor);
      take_key();
      if (received > 0) read_to_line_end(r.lf_ends);
      return 1;
    }
    if (r.timed && timed_out(r, ref, received)) {
      disp_msg0c(" Time out !", ErrColor);
      return 1;
    }
  }
  return 0;
}

// The second character of a CR LF or LF CR line end, when it comes within two character
// times of the first: read away, so that it cannot pass for the start of the next line.
void read_away_line_end() {
  const uint16_t units = static_cast<uint16_t>(2 * com_char_ms() + 1);
  for (uint16_t n = 0; n <= units; ++n) {
    if (inportb(ComBaseAdr + kUartLsr) & kLsrDataReady) {
      inportb(ComBaseAdr + kUartData);   // the other line end (or a stray character)
      return;
    }
    wait1ms(1);
  }
}

// Receives one line into RxBuf. Untimed, a receive error is reported and the flagged
// character taken on the next pass (the status readings have cleared its error bits); timed,
// the wait also ends when the tick count moves on while a character is awaited, and a receive
// error ends the reception. Either way a receive error that a lost device gave ends it as a
// failure: a line cut by the loss is never taken for a whole one.
uint16_t receive_line(const Reception& r) {
  uint32_t ref = r.timed ? *Count55mS : 0;
  uint16_t i = 0;
  char c = 0;
  while (!(c == CR || (r.lf_ends && c == LF && i > 0))) {
    uint8_t lsr;
    if (await_char(r, ref, i, &lsr) != 0) return 1;
    if (r.timed) ref = *Count55mS;
    if (line_errors(lsr) != 0) {
      if (com_lost(ComBaseAdr)) {
        // The device is gone: the error stands for no character, and the line is cut.
        RxLost = 1;
        ++RxLostCount;
        if (r.timed)
          disp_msg0c(" Rx Err!", ErrColor);
        else
          disp_msg1c(" Rx Err!", ErrColor);
        return 1;
      }
      if (r.timed) {
        disp_msg0c(" Rx Err!", ErrColor);
        return 1;
      }
      disp_msg1c(" Rx Err!", ErrColor);
      continue;
    }
    c = static_cast<char>(inportb(ComBaseAdr + kUartData));
    if (r.lf_ends && i == 0 && is_line_end(c)) {
      c = 0;   // the rest of an earlier line's end
      continue;
    }
    store_reply_char(i, c);
  }
  RxBuf[i] = 0;
  if (r.lf_ends) read_away_line_end();
  RxLost = 0;
  return 0;
}

}  // namespace

uint16_t rcv_tds_dat() { return receive_line(Reception{false, false, false}); }
uint16_t rcv_tds_dat_t() { return receive_line(Reception{true, false, false}); }
uint16_t rcv_probe_dat_t(bool lf_ends) { return receive_line(Reception{true, true, lf_ends}); }

void read_away_stale_reply() {
  char last = CR;
  for (int n = 0; n < kMaxStaleChars && (inportb(ComBaseAdr + kUartLsr) & kLsrDataReady); ++n)
    last = static_cast<char>(inportb(ComBaseAdr + kUartData));
  if (is_line_end(last)) return;
  // A line was coming in when the probe went out: the rest of it is on its way.
  read_to_line_end(true);
}
