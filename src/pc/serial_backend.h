// What stands at the far side of the UART model: a real serial device (termios) or the
// simulated instrument. The UART model calls these on register changes and byte traffic.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class Parity { None, Odd, Even, Mark, Space };

struct LineSettings {
  uint32_t baud = 0;        // 115200 / divisor; 0 while the divisor is 0
  uint8_t data_bits = 8;    // 5 to 8
  uint8_t stop_bits = 1;    // 1 or 2
  Parity parity = Parity::None;
  bool operator==(const LineSettings& o) const {
    return baud == o.baud && data_bits == o.data_bits && stop_bits == o.stop_bits &&
           parity == o.parity;
  }
  bool operator!=(const LineSettings& o) const { return !(*this == o); }
  // Bits on the wire for one character: start, data, parity, stop.
  unsigned frame_bits() const {
    return 1u + data_bits + (parity == Parity::None ? 0u : 1u) + stop_bits;
  }
  // One character on the wire in nanoseconds, rounded up; 0 without a baud rate.
  uint64_t char_ns() const {
    return baud == 0 ? 0 : (frame_bits() * 1000000000ull + baud - 1) / baud;
  }
};

// A received character with the errors that the line reported for it.
struct RxChar {
  uint8_t value = 0;
  bool parity_error = false;
  bool framing_error = false;
  bool overrun = false;     // characters were lost before this one
  bool line_break = false;  // the line was held spacing for a whole character (value 0)
};

// The UART tells the time of every event, from the one clock of the machine, so that a back
// end needs no clock of its own and sees exactly when a character starts.
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  // The UART is touched for the first time, or a detection retry wants a lost device back.
  // Returns false when the device cannot be had, with the whole text to show the user, a
  // leading blank included (" Can't open /dev/ttyUSB0: Permission denied"); the UART goes on
  // without it. Called again only after a failure.
  virtual bool open(std::string* why) { (void)why; return true; }
  virtual void configure(const LineSettings& line) = 0;
  // The line goes to (or leaves) the spacing state at t_ns.
  virtual void set_break(bool on, uint64_t t_ns) = 0;
  virtual void set_modem(bool dtr, bool rts) = 0;
  // A character leaves the UART's shift register: its start bit begins at start_ns.
  virtual void transmit(uint8_t byte, uint64_t start_ns) = 0;
  // The next character whose last bit has arrived by now_ns, if any.
  virtual bool receive(uint64_t now_ns, RxChar* out) = 0;
  // When characters will arrive, for a back end that knows it ahead (the simulated
  // instrument): the earliest time receive() may give a new one (kNoArrival when none is on
  // its way) and the time by which everything now on its way has arrived (kNoArrival when
  // that cannot be told). False when it cannot be known: the machine then waits on the
  // device (can_wait) or rests only briefly between its polls.
  static constexpr uint64_t kNoArrival = UINT64_MAX;
  virtual bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) {
    (void)now_ns, (void)next_ns, (void)last_ns;
    return false;
  }
  // A device whose arrivals cannot be known ahead can often still be waited on: wait() rests
  // until input comes in (or output that it holds back can go) or until until_ns on the
  // machine's clock, whichever is first. can_wait() says whether it can now.
  virtual bool can_wait() const { return false; }
  virtual void wait(uint64_t now_ns, uint64_t until_ns) { (void)now_ns, (void)until_ns; }
  // Whether characters that come in while the UART's FIFO is full can wait here until it
  // has room, instead of being lost: where they have somewhere to wait (the simulated
  // instrument's line, a device driver's buffer). A program that polls in time never lets
  // the FIFO fill; when it does, the host took the processor away (a loaded machine, a run
  // under valgrind), and the characters come as soon as the program reads again.
  virtual bool holds_input() const { return false; }
  // A device that failed since the last call reports it once, with the text to show
  // (" Lost /dev/ttyUSB0: Input/output error"); it is closed then and open() may get it back.
  virtual bool take_failure(std::string* why) { (void)why; return false; }
};

}  // namespace pc
