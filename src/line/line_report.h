// What a back end tells the user of its line, by the line's name: why it cannot be opened,
// and that it was lost, kept until the program takes it, once (pc::SerialBackend's open and
// take_failure).
#pragma once

#include <string>
#include <utility>

namespace serial {

class LineReport {
 public:
  explicit LineReport(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // " Can't open NAME: reason".
  std::string cannot_open(const std::string& reason) const {
    return " Can't open " + name_ + ": " + reason;
  }
  // The line is lost: " Lost NAME: reason", kept until it is taken.
  void lost(const std::string& reason) { lost_ = " Lost " + name_ + ": " + reason; }
  // The line is open again: a loss not yet taken is no longer told.
  void clear() { lost_.clear(); }
  // The loss, once.
  bool take(std::string* why) {
    if (lost_.empty()) return false;
    if (why) *why = lost_;
    lost_.clear();
    return true;
  }

 private:
  std::string name_;
  std::string lost_;
};

}  // namespace serial
