// A virtual PC for the fuzz targets that feed the system bytes from the serial line: the
// UART programmed as at start-up (19200 baud, 8N1) and a timeline of events on the virtual
// clock: bytes with their line errors and key presses. A closing key ends any wait that the
// timeline leaves open, as a user would; a wait that outlasts even that is reported as a
// hang. Also the invariants of the global state that must hold whatever the line carried.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <functional>
#include <string>

#include "state/viewer_state.h"
#include "pc/serial_backend.h"
#include "support/virtual_pc.h"

namespace fuzzing {

// Line error flags of a byte on the timeline.
enum : uint8_t { kParity = 1, kFraming = 2, kOverrun = 4, kBreak = 8 };

// The instrument mirror that the readers write, to tell whether a call changed it.
struct Mirror {
  uint16_t probe[4];
  uint32_t vscale[4];
  int16_t gnd_posi[4];
  uint16_t coupling[4], bandwidth[4], invert[4], tds_disp_ch[4];
  char time_scale[10], main_posi[10], trig_level[10];
  uint16_t trig_point, trig_ch;

  static Mirror take();
  bool operator==(const Mirror& o) const;
  bool operator!=(const Mirror& o) const { return !(*this == o); }
};

// The far end of the line: bytes in order of arrival (a fuzz input lays out thousands, so
// they are appended, not sorted in), and a responder called at the end of each command line.
class TimelineLine final : public pc::SerialBackend {
 public:
  using Responder = std::function<void(TimelineLine&)>;
  // at_ns earlier than the last byte's arrival counts as that arrival (the line is serial).
  void add(const pc::RxChar& c, uint64_t at_ns);
  // Bytes sent back to back at `baud`, the first `delay_ns` after the last character the PC
  // sent has ended.
  void reply(const std::string& bytes, uint64_t delay_ns, uint32_t baud);
  void set_responder(Responder r) { responder_ = std::move(r); }
  size_t pending() const { return items_.size() - next_; }
  void reserve(size_t n) { items_.reserve(n); }

  void configure(const pc::LineSettings& line) override { line_ = line; }
  void set_break(bool, uint64_t) override {}
  void set_modem(bool, bool) override {}
  void transmit(uint8_t byte, uint64_t start_ns) override;
  bool receive(uint64_t now_ns, pc::RxChar* out) override;

 private:
  struct Item {
    pc::RxChar c;
    uint64_t at_ns;
  };
  std::vector<Item> items_;
  size_t next_ = 0;
  pc::LineSettings line_;
  uint64_t sent_end_ns_ = 0;
  Responder responder_;
};

class LineHarness {
 public:
  // `clock_step_ns`: virtual time that one port, timer or tick reading takes.
  explicit LineHarness(uint64_t clock_step_ns = 1000);
  ~LineHarness();
  LineHarness(const LineHarness&) = delete;
  LineHarness& operator=(const LineHarness&) = delete;

  testing_pc::VirtualPc& pc() { return pc_; }
  TimelineLine& line() { return line_; }
  uint64_t now() { return pc_.clock().peek(); }

  // The byte's last bit arrives at at_ns, with the line errors of `flags`.
  void byte_at(uint8_t value, uint8_t flags, uint64_t at_ns);
  // The key is pressed at the first poll at or after at_ns.
  void key_at(uint64_t at_ns, uint8_t code, bool extended);
  // Every byte has reached the UART and every key has been pressed.
  bool timeline_done();
  // One key, pressed once the timeline is done and the keyboard is empty.
  void arm_closing_key();
  // Reports a hang if the program still polls after virtual time at_ns.
  void set_deadline(uint64_t at_ns) { deadline_ns_ = at_ns; }

  // Texts end within their arrays, codes stay within their tables, samples within 8 bits.
  static void check_state();

 private:
  class Hook;
  struct TimedKey {
    uint64_t at_ns;
    uint8_t code;
    bool extended;
  };
  void poll();

  testing_pc::VirtualPc pc_;
  TimelineLine line_;
  std::unique_ptr<Hook> hook_;
  std::vector<TimedKey> keys_;   // in order of time once sorted
  size_t next_key_ = 0;
  bool keys_sorted_ = true;
  bool closing_armed_ = false;
  uint64_t deadline_ns_ = ~0ull;
};

}  // namespace fuzzing
