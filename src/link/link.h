// The serial link: the polled UART driver, the tick and interval-timer waits and the key
// reader, over the PC's ports, tick count and console.
#pragma once

#include <cstdint>

// ---- UART driver (uart_driver.cpp) ----
int16_t com_set(uint16_t base, uint16_t speed, uint16_t data, uint16_t parity, uint16_t stop);
void out_rs232_break(uint16_t base);
void set_com_speed(uint16_t base, uint16_t speed);
void set_com_parity(uint16_t base, uint16_t parity);
int16_t putc_w_com(uint16_t base, uint16_t c);
int16_t puts_w_com(uint16_t base, const char* str);
int16_t getc_w_com(uint16_t wait_time, uint16_t time_out_sw);
void clr_com_rxbuf();

// ---- Waits (waits.cpp) ----
void wait55ms(uint16_t ms55);
void sync55ms();
void wait10ms(uint16_t ms10);
void wait1ms(uint16_t ms1);
void wait100us(uint16_t us100);

// ---- Keys (keys.cpp) ----
uint16_t getkey();
uint16_t wait_any_key();
