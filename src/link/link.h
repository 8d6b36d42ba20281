// The serial link: the polled UART driver, the tick and interval-timer waits and the key
// reader, over the PC's ports, tick count and console.
#pragma once

#include <cstdint>

#include "state/viewer_state.h"

// ---- UART registers (offsets from the port base) and the bits the system uses ----
constexpr uint16_t kUartData = 0;      // receive buffer / transmit holding; divisor low (DLAB)
constexpr uint16_t kUartIer = 1;       // interrupt enable; divisor high (DLAB)
constexpr uint16_t kUartFcr = 2;       // FIFO control (write only)
constexpr uint16_t kUartLcr = 3;       // line control
constexpr uint16_t kUartMcr = 4;       // modem control
constexpr uint16_t kUartLsr = 5;       // line status
constexpr uint16_t kUartMsr = 6;       // modem status

constexpr uint8_t kLsrDataReady = 0x01;   // a received byte waits
constexpr uint8_t kLsrErrors = 0x0E;      // overrun, parity and framing error
constexpr uint8_t kLsrTxEmpty = 0x40;     // holding and shift registers both empty

constexpr uint8_t kMsrDsr = 0x20;         // data set ready: the device is there
constexpr uint8_t kMsrDcd = 0x80;         // data carrier detect

constexpr uint8_t kLcrParityMask = 0x38;  // parity enable, even select, stick parity
constexpr uint8_t kLcrBreak = 0x40;       // hold the line in the spacing state
constexpr uint8_t kLcrDlab = 0x80;        // divisor latch access

constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut2 = 0x08;        // connects the UART's interrupt output
constexpr uint8_t kMcrKeep = 0x0F;        // DTR, RTS, OUT1, OUT2: loop-back is dropped

constexpr uint8_t kFcrEnableClearAll = 0x07;  // FIFOs on, both cleared, trigger at one byte

// The receive error bits of the byte that a status reading `lsr` found ready, with a
// second reading of the status register. Reading the register clears its error bits, so the
// reading that saw the byte ready already carries them; the second one adds an error that
// has come up since (an overrun).
inline uint8_t line_errors(uint8_t lsr) {
  return static_cast<uint8_t>((lsr | inportb(ComBaseAdr + kUartLsr)) & kLsrErrors);
}

// The PC's tick count starts again from 0 after this many ticks (midnight).
constexpr uint32_t kTicksPerDay = 0x1800B0;

// ---- UART driver (uart_driver.cpp) ----
int16_t com_set(uint16_t base, uint16_t speed, uint16_t data, uint16_t parity, uint16_t stop);
void out_rs232_break(uint16_t base);
void set_com_speed(uint16_t base, uint16_t speed);
void set_com_parity(uint16_t base, uint16_t parity);
int16_t putc_w_com(uint16_t base, uint16_t c);
int16_t puts_w_com(uint16_t base, const char* str);
int16_t getc_w_com(uint16_t wait_time, uint16_t time_out_sw);
void clr_com_rxbuf();
// Reads away what the receiver holds (at most a few thousand bytes, for a sender that keeps
// streaming).
void flush_com_rx(uint16_t base);
// Waits until the last character handed to the transmitter has left the line, testing at
// most `ms1` times with a 1 ms unit after each failed test. 0 when empty, 1 when not.
int16_t drain_w_com(uint16_t base, uint16_t ms1);
// 1 ms units of one character at the speed last programmed (rounded up).
uint16_t com_char_ms();
// 1 when the device at the other end is gone (it dropped both DSR and DCD, as a pulled
// cable or a closed line does), 0 while it is there. Asked only after a receive error: the
// error that a lost device gives stands for no character.
uint16_t com_lost(uint16_t base);

// ---- Waits (waits.cpp) ----
// Counts of the 1193182 Hz interval timer that a 1 ms unit of wait1ms must exceed: the unit
// of the pacing and the answer waits, which the stand-in PC rests in.
constexpr uint16_t kTimerCounts1ms = 1193;
void wait55ms(uint16_t ms55);
void sync55ms();
void wait10ms(uint16_t ms10);
void wait1ms(uint16_t ms1);
void wait100us(uint16_t us100);
// Ticks from `since` to the current tick count, also when the count has started again from
// 0 at midnight in between.
uint32_t ticks_since(uint32_t since);

// ---- Keys (keys.cpp) ----
uint16_t getkey();
uint16_t wait_any_key();
// Takes one whole key, waiting for it if none is there: an extended key's 0 prefix and its
// scan code together. Returns the key code as getkey gives it.
uint16_t take_key();
