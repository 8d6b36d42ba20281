// The end of every waveform read, told to each part that follows reads (saving, the live
// session, whatever comes next) through the system's one AfterWaveformRead hook, which this
// list holds while it lives. No part sets the hook itself, so none can unhook another, and
// the order of set-up does not matter: saves come first, then what shows or follows a read
// (the strip and continuous reads see a read already saved).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

class ReadEnds {
 public:
  enum class Stage { kSave, kFollow };
  using Observer = std::function<void(uint16_t channels)>;   // bit 0 = CH1

  // Takes the hook; one list at a time.
  ReadEnds();
  ~ReadEnds();
  ReadEnds(const ReadEnds&) = delete;
  ReadEnds& operator=(const ReadEnds&) = delete;

  void add(Stage stage, Observer observer);
  // What the hook does: every observer of kSave, then every one of kFollow.
  void read_ended(uint16_t channels) const;

 private:
  static void hook(uint16_t channels);
  std::vector<Observer> save_, follow_;
};

}  // namespace host
