// Register model of the PC's first serial port, an 8250/16550-family UART at 0x3F8, in
// front of a serial back end (a tty device or the simulated instrument). The transmitter
// and receiver keep real character times on the machine's clock; the system polls them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "pc/clock.h"
#include "pc/port_bus.h"
#include "pc/serial_backend.h"

namespace pc {

class Uart8250 final : public PortDevice {
 public:
  static constexpr uint16_t kBase = 0x3F8;
  static constexpr uint16_t kPorts = 8;
  static constexpr uint32_t kBaseClockHz = 115200;   // 1.8432 MHz / 16
  static constexpr size_t kFifoSize = 16;

  using FailureReport = std::function<void(const std::string& text)>;
  using Activity = std::function<void()>;

  // `failed` receives the back end's texts when it cannot be opened or fails later;
  // `activity` is called for every byte that goes out on the line or comes in from it.
  Uart8250(Clock& clock, SerialBackend& backend, FailureReport failed = {},
           Activity activity = {});

  uint8_t read(uint16_t offset) override;
  void write(uint16_t offset, uint8_t value) override;
  // When the line status may change next on its own: the transmitter finishing a character,
  // or, where the back end knows its arrivals, the receive FIFO nearly full or the last
  // character on its way in (whichever comes first). Now, when arrivals cannot be known
  // nor waited for.
  uint64_t look_again_ns(uint64_t now_ns) override;
  uint64_t next_input_ns(uint64_t now_ns) override;
  bool input_unforeseen(uint64_t now_ns) override;
  void wait_for_input(uint64_t now_ns, uint64_t until_ns) override;

  // For tests: while stuck, the transmitter never finishes a character nor starts one.
  void set_transmitter_stuck(bool stuck) { tx_stuck_ = stuck; }
  // The line settings the registers select now.
  LineSettings line_settings() const;
  uint16_t divisor() const { return divisor_; }
  bool backend_open() const { return backend_ok_; }

 private:
  struct RxEntry {
    uint8_t value;
    uint8_t errors;   // LSR overrun, parity, framing and break bits, until shown in LSR
  };

  void touch(uint64_t now);
  void open_backend(uint64_t now, bool report);
  void check_backend_failure(uint64_t now);
  void run_transmitter(uint64_t now);
  void pull_received(uint64_t now);
  void store_received(uint8_t value, uint8_t errors);
  void stand_in_for_lost_line();
  void reveal_head();
  uint64_t char_time_ns() const;

  uint8_t read_rbr();
  uint8_t read_iir();
  uint8_t read_lsr();
  uint8_t read_msr();
  void write_thr(uint8_t value, uint64_t now);
  void write_ier(uint8_t value);
  void write_fcr(uint8_t value);
  void write_lcr(uint8_t value, uint64_t now);
  void write_mcr(uint8_t value);
  void write_divisor(uint16_t divisor);

  void apply_line_settings();
  void apply_break();
  void apply_modem();
  void update_modem_status();
  size_t rx_capacity() const { return fifo_enabled() ? kFifoSize : 1; }
  size_t tx_capacity() const { return fifo_enabled() ? kFifoSize : 1; }
  bool fifo_enabled() const;

  Clock& clock_;
  uint64_t now_ns_ = 0;   // time of the register access being served
  SerialBackend& backend_;
  FailureReport failed_;
  Activity activity_;

  // Registers as the system programmed them.
  uint16_t divisor_;
  uint8_t ier_ = 0;
  uint8_t fcr_ = 0;
  uint8_t lcr_;
  uint8_t mcr_ = 0;
  uint8_t scr_ = 0;
  uint8_t msr_;

  // Receiver: the FIFO (one entry deep while FIFOs are off), the last byte taken, and
  // characters lost since the last one stored.
  std::deque<RxEntry> rx_;
  uint8_t lsr_errors_ = 0;   // errors shown in LSR until it is read
  uint8_t last_rx_ = 0;
  bool rx_lost_ = false;

  // Transmitter: the holding register (or FIFO) and the shift register.
  std::deque<uint8_t> tx_;
  bool tsr_busy_ = false;
  bool tsr_looped_ = false;     // the character in the shift register goes to our receiver
  uint8_t tsr_byte_ = 0;
  uint64_t tsr_end_ns_ = 0;
  bool thr_interrupt_ = false;  // THR empty and not yet acknowledged by an IIR read
  bool tx_stuck_ = false;

  // What the back end has been told, so that only changes reach it.
  LineSettings told_line_;
  // The system has written the divisor or the frame bits: until then a device keeps its
  // own settings (the chip's power-on 9600 baud is nothing the program asked for).
  bool line_programmed_ = false;
  bool told_break_ = false;
  bool told_dtr_ = false;
  bool told_rts_ = false;

  // Back end state: opened at the first register access, again after failures.
  bool touched_ = false;
  bool backend_ok_ = false;
  bool backend_lost_ = false;   // it worked once and failed later
  bool lost_char_ = false;      // the receiver holds the character that stands for the loss
  uint64_t last_open_try_ns_ = 0;
};

}  // namespace pc
