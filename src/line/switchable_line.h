// A serial line whose far end can be changed while the program runs: the port chooser puts
// the port a person picked (or the simulated instrument) in place of one that could not be
// opened. Everything passes to the current back end; after a change the UART finds the line
// lost once and opens the new one at the next detection retry, telling it every setting.
#pragma once

#include <memory>
#include <string>

#include "pc/serial_backend.h"

namespace serial {

class SwitchableLine final : public pc::SerialBackend {
 public:
  explicit SwitchableLine(std::unique_ptr<pc::SerialBackend> first)
      : current_(std::move(first)) {}

  // From now on the line is `next`; `name` is how the change is told (" Now on /dev/ttyUSB0").
  void replace(std::unique_ptr<pc::SerialBackend> next, const std::string& name);
  pc::SerialBackend& current() { return *current_; }

  bool open(std::string* why) override;
  void configure(const pc::LineSettings& line) override { current_->configure(line); }
  void set_break(bool on, uint64_t t_ns) override { current_->set_break(on, t_ns); }
  void set_modem(bool dtr, bool rts) override { current_->set_modem(dtr, rts); }
  void transmit(uint8_t byte, uint64_t start_ns) override { current_->transmit(byte, start_ns); }
  bool receive(uint64_t now_ns, pc::RxChar* out) override;
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override {
    return current_->arrivals(now_ns, next_ns, last_ns);
  }
  bool can_wait() const override { return current_->can_wait(); }
  void wait(uint64_t now_ns, uint64_t until_ns) override { current_->wait(now_ns, until_ns); }
  bool holds_input() const override { return current_->holds_input(); }
  bool take_failure(std::string* why) override;

 private:
  std::unique_ptr<pc::SerialBackend> current_;
  bool opened_ = false;       // the current back end was opened
  bool changed_ = false;      // replaced while the old one was open: told once as a loss
  std::string change_text_;
};

}  // namespace serial
