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
// The transmitter is tested this many times more, 1 ms apart, before a character is given up.
constexpr uint16_t kTxTests = 10;
// Divisor of the 115200 Hz base last programmed (com_set's or set_com_speed's).
uint16_t LastDivisor = 6;

// 1 ms units of one character at the divisor last programmed, for the longest frame the
// driver sets up (start bit, 8 data bits, parity, 2 stop bits), rounded up. At 600 and 300
// baud a character outlasts the eleven 1 ms tests of the faster speeds.
uint16_t char_time_ms() {
  constexpr uint32_t kFrameBits = 12;
  return static_cast<uint16_t>((kFrameBits * LastDivisor * 1000u + 115199u) / 115200u);
}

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
  LastDivisor = speed;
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

// Index 0 stands for no usable speed (its divisor is 0): the divisor stays as it was.
void set_com_speed(uint16_t base, uint16_t speed) {
  if (speed == 0 || speed >= sizeof ComSpeed / sizeof ComSpeed[0]) return;
  uint8_t lcr = inportb(base + kUartLcr);
  outportb(base + kUartLcr, static_cast<uint8_t>(lcr | kLcrDlab));
  write_divisor(base, ComSpeed[speed]);
  LastDivisor = ComSpeed[speed];
  outportb(base + kUartLcr, lcr);
}

void set_com_parity(uint16_t base, uint16_t parity) {
  uint8_t lcr = inportb(base + kUartLcr);
  outportb(base + kUartLcr, static_cast<uint8_t>((lcr & ~kLcrParityMask) |
                                                 ((parity << 3) & kLcrParityMask)));
}

// A character is written only when the transmitter is completely idle: at most 11 tests,
// each failed one followed by a 1 ms unit; more where one character takes longer than that
// (600 and 300 baud), so that the tests last at least one character time.
int16_t putc_w_com(uint16_t base, uint16_t c) {
  uint16_t wait_ct = kTxTests;
  if (char_time_ms() > wait_ct) wait_ct = char_time_ms();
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

uint16_t com_char_ms() { return char_time_ms(); }

int16_t drain_w_com(uint16_t base, uint16_t ms1) {
  for (uint16_t n = 0;; ++n) {
    if (inportb(base + kUartLsr) & kLsrTxEmpty) return 0;
    if (n >= ms1) return 1;
    wait1ms(1);
  }
}

uint16_t com_lost(uint16_t base) {
  return (inportb(base + kUartMsr) & (kMsrDsr | kMsrDcd)) == 0 ? 1 : 0;
}
