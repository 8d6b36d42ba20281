// 8250/16550 register model: one handler per register, the divisor latch chosen by DLAB
// inside the handlers, line settings and modem lines passed to the back end only when they
// change, the break only on its edges.
#include "pc/uart8250.h"

#include <algorithm>

namespace pc {

namespace {

// Register offsets from the base.
constexpr uint16_t kRbrThr = 0;   // receive buffer / transmit holding; divisor low with DLAB
constexpr uint16_t kIer = 1;      // interrupt enable; divisor high with DLAB
constexpr uint16_t kIirFcr = 2;   // interrupt identification (read) / FIFO control (write)
constexpr uint16_t kLcr = 3;
constexpr uint16_t kMcr = 4;
constexpr uint16_t kLsr = 5;
constexpr uint16_t kMsr = 6;
constexpr uint16_t kScr = 7;

constexpr uint8_t UART_IER_RDI = 0x01;    // enable receiver data interrupt
constexpr uint8_t UART_IER_THRI = 0x02;   // enable transmitter holding register interrupt
constexpr uint8_t UART_IER_RLSI = 0x04;   // enable receiver line status interrupt
constexpr uint8_t UART_IER_MSI = 0x08;    // enable modem status interrupt
constexpr uint8_t UART_IER_MASK = 0x0F;   // the rest reads 0

constexpr uint8_t UART_IIR_NO_INT = 0x01;  // no interrupt pending
constexpr uint8_t UART_IIR_MSI = 0x00;     // modem status changed
constexpr uint8_t UART_IIR_THRI = 0x02;    // transmitter holding register empty
constexpr uint8_t UART_IIR_RDI = 0x04;     // received data available
constexpr uint8_t UART_IIR_RLSI = 0x06;    // receiver line status (an error)
constexpr uint8_t UART_IIR_FE = 0xC0;      // FIFOs enabled

constexpr uint8_t UART_FCR_FE = 0x01;           // FIFO enable
constexpr uint8_t UART_FCR_RFR = 0x02;          // receive FIFO reset (self-clearing)
constexpr uint8_t UART_FCR_XFR = 0x04;          // transmit FIFO reset (self-clearing)
constexpr uint8_t UART_FCR_ITL_MASK = 0xC0;     // receive trigger level

constexpr uint8_t UART_LCR_WLEN_MASK = 0x03;  // word length minus 5
constexpr uint8_t UART_LCR_STOP = 0x04;       // two stop bits (1.5 with 5-bit words)
constexpr uint8_t UART_LCR_PARITY = 0x08;     // parity enable
constexpr uint8_t UART_LCR_EPAR = 0x10;       // even parity select
constexpr uint8_t UART_LCR_SPAR = 0x20;       // stick parity: the parity bit is fixed
constexpr uint8_t UART_LCR_SBC = 0x40;        // set break control
constexpr uint8_t UART_LCR_DLAB = 0x80;       // divisor latch access bit
constexpr uint8_t UART_LCR_FRAME = 0x3F;      // the bits that shape a character

constexpr uint8_t UART_MCR_DTR = 0x01;    // data terminal ready
constexpr uint8_t UART_MCR_RTS = 0x02;    // request to send
constexpr uint8_t UART_MCR_OUT1 = 0x04;   // general output 1
constexpr uint8_t UART_MCR_OUT2 = 0x08;   // general output 2 (gates the interrupt line)
constexpr uint8_t UART_MCR_LOOP = 0x10;   // loop-back: transmitter wired to receiver
constexpr uint8_t UART_MCR_MASK = 0x1F;   // the rest reads 0

constexpr uint8_t UART_LSR_DR = 0x01;     // receiver data ready
constexpr uint8_t UART_LSR_OE = 0x02;     // overrun error
constexpr uint8_t UART_LSR_PE = 0x04;     // parity error
constexpr uint8_t UART_LSR_FE = 0x08;     // framing error
constexpr uint8_t UART_LSR_BI = 0x10;     // break interrupt
constexpr uint8_t UART_LSR_THRE = 0x20;   // transmit holding register (or FIFO) empty
constexpr uint8_t UART_LSR_TEMT = 0x40;   // transmitter empty: holding and shift register
constexpr uint8_t UART_LSR_FIFOE = 0x80;  // an erroneous character is in the FIFO
constexpr uint8_t UART_LSR_ERRORS = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;

constexpr uint8_t UART_MSR_DCTS = 0x01;   // CTS changed
constexpr uint8_t UART_MSR_DDSR = 0x02;   // DSR changed
constexpr uint8_t UART_MSR_TERI = 0x04;   // RI went off
constexpr uint8_t UART_MSR_DDCD = 0x08;   // DCD changed
constexpr uint8_t UART_MSR_CTS = 0x10;    // clear to send
constexpr uint8_t UART_MSR_DSR = 0x20;    // data set ready
constexpr uint8_t UART_MSR_RI = 0x40;     // ring indicator
constexpr uint8_t UART_MSR_DCD = 0x80;    // data carrier detect
constexpr uint8_t UART_MSR_DELTAS = 0x0F;

// What the receiver holds while the device is lost: a carriage return.
constexpr uint8_t kLostLineChar = 0x0D;

// A lost device is looked for again on a THR write at most this often.
constexpr uint64_t kReopenIntervalNs = 1000000000;

}  // namespace

Uart8250::Uart8250(Clock& clock, SerialBackend& backend, FailureReport failed,
                   Activity activity)
    : clock_(clock),
      backend_(backend),
      failed_(std::move(failed)),
      activity_(std::move(activity)),
      divisor_(12),     // 9600 baud, 8 data bits, no parity, as the BIOS leaves COM1
      lcr_(0x03),
      msr_(0) {
  update_modem_status();
  msr_ &= static_cast<uint8_t>(~UART_MSR_DELTAS);
}

bool Uart8250::fifo_enabled() const { return (fcr_ & UART_FCR_FE) != 0; }

LineSettings Uart8250::line_settings() const {
  LineSettings l;
  l.baud = divisor_ ? kBaseClockHz / divisor_ : 0;
  l.data_bits = static_cast<uint8_t>(5 + (lcr_ & UART_LCR_WLEN_MASK));
  l.stop_bits = (lcr_ & UART_LCR_STOP) ? 2 : 1;
  if (!(lcr_ & UART_LCR_PARITY))
    l.parity = Parity::None;
  else if (lcr_ & UART_LCR_SPAR)
    l.parity = (lcr_ & UART_LCR_EPAR) ? Parity::Space : Parity::Mark;
  else
    l.parity = (lcr_ & UART_LCR_EPAR) ? Parity::Even : Parity::Odd;
  return l;
}

// One character on the wire: start bit, data, parity, stop bits, each bit 16 cycles of the
// 1.8432 MHz clock times the divisor. Counted in half bits for the 1.5 stop bits of 5-bit
// words, rounded up so that nothing finishes early.
uint64_t Uart8250::char_time_ns() const {
  const uint64_t data = 5 + (lcr_ & UART_LCR_WLEN_MASK);
  uint64_t stop_halves = 2;
  if (lcr_ & UART_LCR_STOP) stop_halves = data == 5 ? 3 : 4;
  const uint64_t halves =
      2 + 2 * data + ((lcr_ & UART_LCR_PARITY) ? 2 : 0) + stop_halves;
  const uint64_t denom = 2ull * kBaseClockHz;
  return (halves * divisor_ * 1000000000ull + denom - 1) / denom;
}

// --- back end ---------------------------------------------------------------------------

void Uart8250::open_backend(uint64_t now, bool report) {
  last_open_try_ns_ = now;
  std::string why;
  if (!backend_.open(&why)) {
    backend_ok_ = false;
    if (report && failed_) failed_(why.empty() ? std::string(" Can't open serial port") : why);
    return;
  }
  backend_ok_ = true;
  backend_lost_ = false;
  update_modem_status();
  if (lost_char_) {   // what stood for the lost line is no part of the new one
    rx_.clear();
    lsr_errors_ = 0;
    lost_char_ = false;
  }
  // A device just opened knows nothing of our settings: tell it everything once, as far as
  // the system has programmed them.
  told_line_ = line_settings();
  if (line_programmed_) backend_.configure(told_line_);
  else told_line_.baud = 0;   // so that the first setting the system makes is passed on
  told_dtr_ = (mcr_ & UART_MCR_DTR) && !(mcr_ & UART_MCR_LOOP);
  told_rts_ = (mcr_ & UART_MCR_RTS) && !(mcr_ & UART_MCR_LOOP);
  backend_.set_modem(told_dtr_, told_rts_);
  told_break_ = false;
  apply_break();
}

void Uart8250::check_backend_failure(uint64_t now) {
  std::string why;
  if (!backend_ok_ || !backend_.take_failure(&why)) return;
  backend_ok_ = false;
  backend_lost_ = true;
  last_open_try_ns_ = now;
  update_modem_status();
  if (failed_) failed_(why.empty() ? std::string(" Lost serial port") : why);
}

// While the divisor latch is open the system is in the middle of changing the settings
// (com_set clears the frame bits before it writes the divisor): the device takes them once
// the latch is closed again.
void Uart8250::apply_line_settings() {
  line_programmed_ = true;
  if (!backend_ok_ || (lcr_ & UART_LCR_DLAB)) return;
  const LineSettings l = line_settings();
  if (l == told_line_) return;
  told_line_ = l;
  backend_.configure(l);
}

void Uart8250::apply_break() {
  // In loop-back the line output is held marking; the break stays inside the chip.
  const bool on = (lcr_ & UART_LCR_SBC) && !(mcr_ & UART_MCR_LOOP);
  if (!backend_ok_ || on == told_break_) return;
  told_break_ = on;
  backend_.set_break(on, now_ns_);
}

void Uart8250::apply_modem() {
  // Loop-back forces the modem outputs inactive on the line.
  const bool loop = mcr_ & UART_MCR_LOOP;
  const bool dtr = (mcr_ & UART_MCR_DTR) && !loop;
  const bool rts = (mcr_ & UART_MCR_RTS) && !loop;
  if (!backend_ok_ || (dtr == told_dtr_ && rts == told_rts_)) return;
  told_dtr_ = dtr;
  told_rts_ = rts;
  backend_.set_modem(dtr, rts);
}

// Modem inputs: in loop-back they are the chip's own outputs; otherwise the back ends
// carry no modem inputs, and we show a connected device that keeps CTS, DSR and DCD on
// while it works and drops them all once it is lost, as a pulled cable does.
void Uart8250::update_modem_status() {
  uint8_t lines;
  if (mcr_ & UART_MCR_LOOP) {
    lines = static_cast<uint8_t>(((mcr_ & UART_MCR_RTS) ? UART_MSR_CTS : 0) |
                                 ((mcr_ & UART_MCR_DTR) ? UART_MSR_DSR : 0) |
                                 ((mcr_ & UART_MCR_OUT1) ? UART_MSR_RI : 0) |
                                 ((mcr_ & UART_MCR_OUT2) ? UART_MSR_DCD : 0));
  } else if (backend_lost_ && !backend_ok_) {
    lines = 0;   // the device that was there is gone: no carrier, no data set
  } else {
    lines = UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD;
  }
  const uint8_t changed = static_cast<uint8_t>((lines ^ msr_) & 0xF0);
  uint8_t deltas = msr_ & UART_MSR_DELTAS;
  if (changed & UART_MSR_CTS) deltas |= UART_MSR_DCTS;
  if (changed & UART_MSR_DSR) deltas |= UART_MSR_DDSR;
  if ((changed & UART_MSR_RI) && !(lines & UART_MSR_RI)) deltas |= UART_MSR_TERI;
  if (changed & UART_MSR_DCD) deltas |= UART_MSR_DDCD;
  msr_ = static_cast<uint8_t>(lines | deltas);
}

// --- time ---------------------------------------------------------------------------------

// Everything a register access sees happens first: the back end opened at the very first
// access, its failures noticed, finished characters sent, arrived characters stored.
uint64_t Uart8250::look_again_ns(uint64_t now) {
  if (!touched_ || !backend_ok_) return kUnchanging;   // nothing moves until the next access
  touch(now);   // what has come in by now is in the FIFO
  uint64_t t = kUnchanging;
  // A character still leaving changes the status when it has left (one that has already
  // left shows at the next access); one waiting behind it follows at once.
  if (tsr_busy_ && !tx_stuck_) t = tsr_end_ns_ > now || !tx_.empty() ? tsr_end_ns_ : kUnchanging;
  uint64_t next = 0, last = 0;
  if (!backend_.arrivals(now, &next, &last)) return backend_.can_wait() ? t : now;
  if (next == SerialBackend::kNoArrival) return t;
  // Rests while characters come in let a few gather in the FIFO first (each wake-up costs
  // tens of microseconds of processor time). A rest may end late (a busy machine, a
  // virtual machine's processor woken late); the back ends hold what the FIFO cannot take
  // meanwhile. The last character on its way is looked at as soon as it is in.
  constexpr size_t kPerRest = 6;
  const size_t used = std::min(rx_.size(), rx_capacity());
  uint64_t fill = next;
  if (rx_capacity() - used > kPerRest + 4) fill += (kPerRest - 1) * (char_time_ns() * 9 / 10);
  return std::min({t, fill, std::max(next, last)});
}

uint64_t Uart8250::next_input_ns(uint64_t now) {
  uint64_t next = 0, last = 0;
  if (!touched_ || !backend_ok_ || !backend_.arrivals(now, &next, &last) ||
      next == SerialBackend::kNoArrival)
    return kUnchanging;
  return next;
}

bool Uart8250::input_unforeseen(uint64_t now) {
  uint64_t next = 0, last = 0;
  return touched_ && backend_ok_ && backend_.can_wait() && !backend_.arrivals(now, &next, &last);
}

void Uart8250::wait_for_input(uint64_t now, uint64_t until) { backend_.wait(now, until); }

void Uart8250::touch(uint64_t now) {
  now_ns_ = now;
  if (!touched_) {
    touched_ = true;
    open_backend(now, true);
  }
  check_backend_failure(now);
  run_transmitter(now);
  pull_received(now);
  stand_in_for_lost_line();
}

void Uart8250::run_transmitter(uint64_t now) {
  if (tx_stuck_) return;
  for (;;) {
    uint64_t start = now;
    if (tsr_busy_) {
      if (now < tsr_end_ns_) return;
      tsr_busy_ = false;
      start = tsr_end_ns_;   // the next character follows back to back
      if (tsr_looped_) store_received(tsr_byte_, 0);
    }
    // No bit clock with a zero divisor: the byte waits in the holding register.
    if (tx_.empty() || divisor_ == 0) return;
    tsr_byte_ = tx_.front();
    tx_.pop_front();
    if (tx_.empty()) thr_interrupt_ = true;
    tsr_busy_ = true;
    tsr_looped_ = (mcr_ & UART_MCR_LOOP) != 0;
    // The end is fixed when the character starts; a divisor written meanwhile (which
    // would garble the rest of it on the chip) takes effect with the next character.
    tsr_end_ns_ = start + char_time_ns();
    if (!tsr_looped_ && backend_ok_) {
      backend_.transmit(tsr_byte_, start);
      if (activity_) activity_();
    }
  }
}

void Uart8250::pull_received(uint64_t now) {
  RxChar c;
  const bool loop = (mcr_ & UART_MCR_LOOP) != 0;
  const bool hold = backend_.holds_input() && !loop;
  while (backend_ok_ && !(hold && rx_.size() >= rx_capacity()) && backend_.receive(now, &c)) {
    if (activity_) activity_();
    // In loop-back the receiver hears only the transmitter; the line's bytes are lost.
    if (loop) continue;
    uint8_t errors = 0;
    if (c.overrun) errors |= UART_LSR_OE;
    if (c.parity_error) errors |= UART_LSR_PE;
    if (c.framing_error) errors |= UART_LSR_FE;
    if (c.line_break) errors |= UART_LSR_BI;
    store_received(c.value, errors);
  }
}

// Unlike the chip, whose receiver hears nothing from a line that is gone, the model lets a
// lost device end every wait for it: while the device is lost, the receiver holds a carriage
// return with a framing error whenever it is otherwise empty. The framing error ends every
// receiver's wait as a receive error, and the modem status (DSR and DCD off) tells it that
// the error is the loss and not a character that came: the receivers end with their failure
// and keep nothing of it. A live line's traffic is untouched, and the character goes when
// the device is opened again.
void Uart8250::stand_in_for_lost_line() {
  if (!backend_lost_ || backend_ok_ || !rx_.empty() || (mcr_ & UART_MCR_LOOP)) return;
  store_received(kLostLineChar, UART_LSR_FE);
  lost_char_ = true;
}

void Uart8250::store_received(uint8_t value, uint8_t errors) {
  if (rx_.size() >= rx_capacity()) {
    if (fifo_enabled()) {
      rx_lost_ = true;   // the FIFO is full: this character is lost
      return;
    }
    // The 8250's single holding register: the new character overwrites the old one.
    rx_.back() = {value, static_cast<uint8_t>(errors | UART_LSR_OE)};
    lsr_errors_ |= rx_.back().errors;
    rx_.back().errors = 0;
    return;
  }
  if (rx_lost_) {
    errors |= UART_LSR_OE;
    rx_lost_ = false;
  }
  rx_.push_back({value, errors});
  if (rx_.size() == 1) reveal_head();
}

// A character's errors show in LSR once it is at the head of the FIFO, and stay there until
// LSR is read.
void Uart8250::reveal_head() {
  if (rx_.empty()) return;
  lsr_errors_ |= rx_.front().errors;
  rx_.front().errors = 0;
}

// --- registers ------------------------------------------------------------------------

uint8_t Uart8250::read(uint16_t offset) {
  const uint64_t now = clock_.now_ns();
  touch(now);
  const bool dlab = lcr_ & UART_LCR_DLAB;
  switch (offset & 7) {
    case kRbrThr: return dlab ? static_cast<uint8_t>(divisor_ & 0xFF) : read_rbr();
    case kIer: return dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
    case kIirFcr: return read_iir();
    case kLcr: return lcr_;
    case kMcr: return mcr_;
    case kLsr: return read_lsr();
    case kMsr: return read_msr();
    case kScr:
    default: return scr_;
  }
}

void Uart8250::write(uint16_t offset, uint8_t value) {
  const uint64_t now = clock_.now_ns();
  touch(now);
  const bool dlab = lcr_ & UART_LCR_DLAB;
  switch (offset & 7) {
    case kRbrThr:
      if (dlab)
        write_divisor(static_cast<uint16_t>((divisor_ & 0xFF00) | value));
      else
        write_thr(value, now);
      break;
    case kIer:
      if (dlab)
        write_divisor(static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8)));
      else
        write_ier(value);
      break;
    case kIirFcr: write_fcr(value); break;
    case kLcr: write_lcr(value, now); break;
    case kMcr: write_mcr(value); break;
    case kLsr: break;   // factory test only on the chip; not modelled
    case kMsr: break;   // read-only
    case kScr:
    default: scr_ = value; break;
  }
  run_transmitter(now);
}

uint8_t Uart8250::read_rbr() {
  // Nothing waiting: the receive buffer still holds the last byte, as on the chip.
  if (rx_.empty()) return last_rx_;
  last_rx_ = rx_.front().value;
  rx_.pop_front();
  if (rx_.empty()) lost_char_ = false;
  reveal_head();
  return last_rx_;
}

uint8_t Uart8250::read_iir() {
  uint8_t iir = UART_IIR_NO_INT;
  // The receive trigger level and the character time-out are not modelled: any waiting
  // byte counts as data available.
  if ((ier_ & UART_IER_RLSI) && (lsr_errors_ & UART_LSR_ERRORS)) {
    iir = UART_IIR_RLSI;
  } else if ((ier_ & UART_IER_RDI) && !rx_.empty()) {
    iir = UART_IIR_RDI;
  } else if ((ier_ & UART_IER_THRI) && thr_interrupt_) {
    iir = UART_IIR_THRI;
    thr_interrupt_ = false;   // reading IIR acknowledges it
  } else if ((ier_ & UART_IER_MSI) && (msr_ & UART_MSR_DELTAS)) {
    iir = UART_IIR_MSI;
  }
  if (fifo_enabled()) iir |= UART_IIR_FE;
  return iir;
}

uint8_t Uart8250::read_lsr() {
  uint8_t lsr = lsr_errors_;
  // The character that stands for a lost device is flagged at every reading, so that no
  // receiver ever takes it for one that came.
  if (lost_char_) lsr |= UART_LSR_FE;
  if (!rx_.empty()) lsr |= UART_LSR_DR;
  if (tx_.empty()) {
    lsr |= UART_LSR_THRE;
    if (!tsr_busy_) lsr |= UART_LSR_TEMT;
  }
  if (fifo_enabled()) {
    bool bad = (lsr_errors_ & (UART_LSR_PE | UART_LSR_FE | UART_LSR_BI)) != 0;
    for (const RxEntry& e : rx_)
      bad = bad || (e.errors & (UART_LSR_PE | UART_LSR_FE | UART_LSR_BI));
    if (bad) lsr |= UART_LSR_FIFOE;
  }
  // Reading LSR clears the error bits; the character they belong to stays for RBR.
  lsr_errors_ = 0;
  return lsr;
}

uint8_t Uart8250::read_msr() {
  const uint8_t v = msr_;
  msr_ &= static_cast<uint8_t>(~UART_MSR_DELTAS);
  return v;
}

void Uart8250::write_thr(uint8_t value, uint64_t now) {
  if (!backend_ok_ && backend_lost_ && now - last_open_try_ns_ >= kReopenIntervalNs)
    open_backend(now, false);   // the loss has been reported; retries stay quiet
  thr_interrupt_ = false;
  if (tx_.size() >= tx_capacity()) {
    // Holding register full: the 8250 overwrites it; a full 16550 FIFO drops the byte.
    if (!fifo_enabled()) tx_.back() = value;
    return;
  }
  tx_.push_back(value);
}

void Uart8250::write_ier(uint8_t value) {
  const uint8_t enabled = static_cast<uint8_t>(value & ~ier_);
  ier_ = value & UART_IER_MASK;
  // Enabling the THR interrupt while the holding register is empty raises it at once.
  if ((enabled & UART_IER_THRI) && tx_.empty()) thr_interrupt_ = true;
}

void Uart8250::write_fcr(uint8_t value) {
  const bool was = fifo_enabled();
  const bool on = value & UART_FCR_FE;
  if (on != was) {
    // Switching the FIFOs on or off empties both.
    rx_.clear();
    tx_.clear();
    rx_lost_ = false;
    lost_char_ = false;
    thr_interrupt_ = true;
  }
  if (!on) {
    fcr_ = 0;   // the other bits can only be written together with the enable bit
    return;
  }
  fcr_ = value & (UART_FCR_FE | UART_FCR_ITL_MASK);
  if (value & UART_FCR_RFR) {
    rx_.clear();
    rx_lost_ = false;
    lost_char_ = false;
  }
  if (value & UART_FCR_XFR) {
    tx_.clear();
    thr_interrupt_ = true;
  }
}

void Uart8250::write_lcr(uint8_t value, uint64_t now) {
  const uint8_t old = lcr_;
  lcr_ = value;
  if ((old ^ value) & (UART_LCR_FRAME | UART_LCR_DLAB)) apply_line_settings();
  // A break starting is how the system wakes the instrument (and retries detection):
  // the moment to look again for a device that could not be had.
  const bool break_starts = (value & UART_LCR_SBC) && !(old & UART_LCR_SBC);
  if (break_starts && !backend_ok_)
    open_backend(now, true);
  else
    apply_break();
}

void Uart8250::write_mcr(uint8_t value) {
  mcr_ = value & UART_MCR_MASK;
  apply_modem();
  apply_break();
  update_modem_status();
}

void Uart8250::write_divisor(uint16_t divisor) {
  divisor_ = divisor;
  apply_line_settings();
}

}  // namespace pc
