// A back end that passes every call of the interface on to another one: the base of
// everything that wraps a back end (the traffic tap, the tests' and the benchmarks'
// wrappers), each overriding only what it looks at, so that no call is ever left out.
#pragma once

#include <cstdint>
#include <string>

#include "pc/serial_backend.h"

namespace serial {

class ForwardingBackend : public pc::SerialBackend {
 public:
  explicit ForwardingBackend(pc::SerialBackend& target) : target_(&target) {}

  bool open(std::string* why) override { return target_->open(why); }
  void configure(const pc::LineSettings& line) override { target_->configure(line); }
  void set_break(bool on, uint64_t t_ns) override { target_->set_break(on, t_ns); }
  void set_modem(bool dtr, bool rts) override { target_->set_modem(dtr, rts); }
  void transmit(uint8_t byte, uint64_t start_ns) override { target_->transmit(byte, start_ns); }
  bool receive(uint64_t now_ns, pc::RxChar* out) override {
    return target_->receive(now_ns, out);
  }
  bool arrivals(uint64_t now_ns, uint64_t* next_ns, uint64_t* last_ns) override {
    return target_->arrivals(now_ns, next_ns, last_ns);
  }
  bool can_wait() const override { return target_->can_wait(); }
  void wait(uint64_t now_ns, uint64_t until_ns) override { target_->wait(now_ns, until_ns); }
  bool holds_input() const override { return target_->holds_input(); }
  bool take_failure(std::string* why) override { return target_->take_failure(why); }

 protected:
  pc::SerialBackend& target() const { return *target_; }
  // Passes on to another back end from now on.
  void retarget(pc::SerialBackend& target) { target_ = &target; }

 private:
  pc::SerialBackend* target_;
};

}  // namespace serial
