// A serial back end for unit tests: plays scripted bytes with their arrival times on the
// test's clock, answers command lines through a responder as an instrument would, and
// records everything the UART did to the line (bytes with their times and line settings,
// configuration, break edges, DTR and RTS).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/serial_backend.h"

namespace testing_pc {

class ScriptedSerial final : public pc::SerialBackend {
 public:
  // Called when the PC has sent a whole command line: `line` holds everything sent since
  // the previous line end, its own line end included ("SEL?\r").
  using Responder = std::function<void(ScriptedSerial& serial, const std::string& line)>;

  struct Sent {
    uint8_t byte;
    uint64_t t_ns;          // when the character started
    pc::LineSettings line;  // the settings it was sent with
  };
  struct Edge {
    bool on;
    uint64_t t_ns;
  };
  struct Modem {
    bool dtr;
    bool rts;
    uint64_t t_ns;
  };

  explicit ScriptedSerial(pc::Clock& clock) : clock_(clock) {}

  // One character of `bits` bits at `baud`, in nanoseconds, rounded up.
  static uint64_t char_ns(uint32_t baud, unsigned bits = 10);

  // --- the script -------------------------------------------------------------------
  // The last bit of bytes[k] arrives at start_ns + k * gap_ns (absolute times). Returns
  // the arrival time of the last byte.
  uint64_t add_at(const std::string& bytes, uint64_t start_ns, uint64_t gap_ns);
  // The same, with the first byte complete `delay_ns` from now.
  uint64_t add(const std::string& bytes, uint64_t delay_ns = 0,
               uint64_t gap_ns = char_ns(19200));
  // One character with its error flags, complete at `at_ns`.
  void add_char(const pc::RxChar& c, uint64_t at_ns);
  // An instrument's answer: it starts sending `delay_ns` after the end of the last
  // character the PC sent, one character after another at `baud`.
  uint64_t reply(const std::string& bytes, uint64_t delay_ns = 1000000, uint32_t baud = 19200);
  // Scripted characters not yet taken by the UART.
  size_t pending() const { return script_.size(); }
  void clear_script() { script_.clear(); }

  void set_responder(Responder r) { responder_ = std::move(r); }
  // The characters that end a command line for the responder; CR unless told.
  void set_line_end(std::string chars) { line_end_ = std::move(chars); }
  // A switched-off instrument: nothing arrives and the responder is not called.
  void set_silent(bool on) { silent_ = on; }
  // Characters wait here while the UART's FIFO is full, as on a simulated or device line.
  void set_holding(bool on) { holding_ = on; }

  // --- failures -----------------------------------------------------------------------
  // open() fails with this text (one with a leading blank, as shown to the user) until it
  // is called again with an empty text.
  void fail_open(std::string why) { open_failure_ = std::move(why); }
  // The device fails now: take_failure() reports it once and it stays dead until opened.
  void fail_now(std::string why);

  // --- what happened ----------------------------------------------------------------
  const std::vector<Sent>& sent() const { return sent_; }
  std::string sent_text() const;
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<pc::LineSettings>& configs() const { return configs_; }
  const std::vector<Edge>& breaks() const { return breaks_; }
  const std::vector<Modem>& modem() const { return modem_; }
  int open_calls() const { return open_calls_; }
  bool is_open() const { return open_; }
  const pc::LineSettings& line() const { return line_; }
  bool break_on() const { return break_on_; }
  // End of the last character sent, at the settings it was sent with.
  uint64_t last_sent_end_ns() const { return last_sent_end_ns_; }
  void clear_records();

  // --- SerialBackend ------------------------------------------------------------------
  bool open(std::string* why) override;
  void configure(const pc::LineSettings& line) override;
  void set_break(bool on, uint64_t t_ns) override;
  void set_modem(bool dtr, bool rts) override;
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool take_failure(std::string* why) override;
  bool holds_input() const override { return holding_; }

 private:
  struct Item {
    pc::RxChar c;
    uint64_t at_ns;
  };

  pc::Clock& clock_;
  std::deque<Item> script_;   // in order of arrival
  Responder responder_;
  std::string line_end_ = "\r";
  bool silent_ = false;
  bool holding_ = false;

  std::string open_failure_;
  std::string pending_failure_;
  bool open_ = false;
  int open_calls_ = 0;

  pc::LineSettings line_;
  bool break_on_ = false;
  std::string partial_line_;
  uint64_t last_sent_end_ns_ = 0;

  std::vector<Sent> sent_;
  std::vector<std::string> lines_;
  std::vector<pc::LineSettings> configs_;
  std::vector<Edge> breaks_;
  std::vector<Modem> modem_;
};

}  // namespace testing_pc
