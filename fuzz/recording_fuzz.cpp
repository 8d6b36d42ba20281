// Fuzz target: tdssim --replay's recording reader given any text, and the replay built from
// it. Every answer belongs to a whole command line and holds only received bytes, and each
// command it read is answered by the replay.
#include <string>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "sim/recording.h"
#include "sim/scenario.h"

namespace fuzzing {

void fuzz_recording(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::Replay replay;
  sim::RecordingCut cut;
  try {
    sim::parse_recording(text, "fuzz.rec", &replay, &cut);
  } catch (const sim::ScenarioError& e) {
    fuzz_expect(std::string(e.what()).rfind("fuzz.rec:", 0) == 0, "an error without its place");
    return;
  }
  size_t held = 0;
  std::vector<sim::OutByte> out;
  for (const sim::RecordedAnswer& a : replay.answers()) {
    held += a.bytes.size();
    if (a.wake_up) continue;
    fuzz_expect(!a.command.empty() && a.command.size() <= 1024, "a command of no instrument");
    fuzz_expect(a.command.find_first_of("\r\n") == std::string::npos, "a line end in a command");
    fuzz_expect(replay.answer(a.command, &out), "a recorded command not answered");
  }
  // Each escape stands for one byte at least one character long.
  fuzz_expect(held <= size, "more bytes answered than the recording holds");
  if (cut.cut) fuzz_expect(cut.line >= 1, "a cut without its line");
}

}  // namespace fuzzing
