// The polled driver of the 8250/16550 UART at the given port base: line settings, divisor and
// parity changes, the wake-up break, paced character output and timed character input. The
// UART's interrupt output stays disconnected (OUT2 off); the interrupt enable register is
// never written.
#include <cstring>

#include "state/viewer_state.h"
#include "display/display.h"
#include "link/link.h"

namespace {

// A FIFO holds 16 bytes; a sender that keeps streaming must not hold com_set forever.
constexpr int kMaxFlushReads = 4096;

void write_divisor(uint16_t base, uint16_t divisor) {
  outportb(base + kUartData, static_cast<uint8_t>(divisor & 0xFF));
  outportb(base + kUartIer, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace

int16_t com_set(uint16_t base, uint16_t speed, uint16_t data, uint16_t parity, uint16_t stop) {
  uint8_t mcr = inportb(base + kUartMcr);
  outportb(base + kUartMcr, static_cast<uint8_t>(mcr & ~kMcrOut2));
  outportb(base + kUartLcr, kLcrDlab);
  write_divisor(base, speed);
  outportb(base + kUartLcr, static_cast<uint8_t>(data | (stop << 2) | (parity << 3)));
  outportb(base + kUartFcr, kFcrEnableClearAll);
  flush_com_rx(base);
  mcr = inportb(base + kUartMcr);
  outportb(base + kUartMcr,
           static_cast<uint8_t>(((mcr & kMcrKeep) | kMcrDtr | kMcrRts) & ~kMcrOut2));
  return 0;
}

void flush_com_rx(uint16_t base) {
  for (int n = 0; n < kMaxFlushReads && (inportb(base + kUartLsr) & kLsrDataReady); ++n)
    inportb(base + kUartData);
}

void out_rs232_break(uint16_t base) {
  uint8_t lcr = inportb(base + kUartLcr);
  outportb(base + kUartLcr, static_cast<uint8_t>(lcr | kLcrBreak));
  wait55ms(3);
  outportb(base + kUartLcr, static_cast<uint8_t>(lcr & ~kLcrBreak));
}

void set_com_speed(uint16_t base, uint16_t speed) {
  if (speed >= sizeof ComSpeed / sizeof ComSpeed[0]) return;   // no such speed index
  uint8_t lcr = inportb(base + kUartLcr);
  outportb(base + kUartLcr, static_cast<uint8_t>(lcr | kLcrDlab));
  write_divisor(base, ComSpeed[speed]);
  outportb(base + kUartLcr, lcr);
}

void set_com_parity(uint16_t base, uint16_t parity) {
  uint8_t lcr = inportb(base + kUartLcr);
  outportb(base + kUartLcr, static_cast<uint8_t>((lcr & ~kLcrParityMask) |
                                                 ((parity << 3) & kLcrParityMask)));
}

// A character is written only when the transmitter is completely idle: at most 11 tests,
// each failed one followed by a 1 ms unit.
int16_t putc_w_com(uint16_t base, uint16_t c) {
  uint16_t wait_ct = 10;
  for (;;) {
    if (inportb(base + kUartLsr) & kLsrTxEmpty) {
      outportb(base + kUartData, static_cast<uint8_t>(c & 0xFF));
      return 0;
    }
    wait1ms(1);
    if (wait_ct == 0) return 1;
    --wait_ct;
  }
}

int16_t puts_w_com(uint16_t base, const char* str) {
  for (const char* p = str; *p != '\0'; ++p) {
    wait1ms(2);
    if (putc_w_com(base, static_cast<uint8_t>(*p)) != 0) {
      disp_msg1c(" Can't send Com !", ErrColor);
      return 1;
    }
  }
  return 0;
}

int16_t getc_w_com(uint16_t wait_time, uint16_t time_out_sw) {
  uint32_t old_ct = *Count55mS;
  uint8_t lsr;
  while (!((lsr = inportb(ComBaseAdr + kUartLsr)) & kLsrDataReady)) {
    if (ticks_since(old_ct) >= wait_time) {
      if (time_out_sw == 1) disp_msg1c(" Com Time out !", ErrColor);
      return 0x100;
    }
  }
  uint8_t err = line_errors(lsr);
  if (err != 0) {
    disp_msg1c(" Com receive Error !", ErrColor);
    return static_cast<int16_t>(err << 8);   // the byte stays in the receive register
  }
  return inportb(ComBaseAdr + kUartData);
}

void clr_com_rxbuf() { std::memset(RxBuf, 0, kBlockBytes); }

int16_t drain_w_com(uint16_t base, uint16_t ms1) {
  for (uint16_t n = 0;; ++n) {
    if (inportb(base + kUartLsr) & kLsrTxEmpty) return 0;
    if (n >= ms1) return 1;
    wait1ms(1);
  }
}
