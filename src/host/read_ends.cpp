// The list behind AfterWaveformRead.
#include "host/read_ends.h"

#include <stdexcept>

#include "core/core.h"

namespace host {
namespace {

// AfterWaveformRead is a plain function pointer of the system's and carries no context: the
// list it leads to is the one that holds it.
const ReadEnds* Holder = nullptr;

}  // namespace

ReadEnds::ReadEnds() {
  if (Holder) throw std::logic_error("AfterWaveformRead is held by another list");
  Holder = this;
  AfterWaveformRead = hook;
}

ReadEnds::~ReadEnds() {
  AfterWaveformRead = nullptr;
  Holder = nullptr;
}

void ReadEnds::add(Stage stage, Observer observer) {
  (stage == Stage::kSave ? save_ : follow_).push_back(std::move(observer));
}

void ReadEnds::read_ended(uint16_t channels) const {
  for (const Observer& o : save_) o(channels);
  for (const Observer& o : follow_) o(channels);
}

void ReadEnds::hook(uint16_t channels) {
  if (Holder) Holder->read_ended(channels);
}

}  // namespace host
