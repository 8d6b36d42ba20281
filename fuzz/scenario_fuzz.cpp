// Fuzz target: the scenario reader given any text. A scenario it takes makes an instrument
// whose records come out whole (the generator's arithmetic holds for every value allowed).
#include <string>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "sim/instrument.h"
#include "sim/scenario.h"

namespace fuzzing {

void fuzz_scenario(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::Scenario s;
  try {
    sim::apply_scenario_text(s, text, "fuzz.scn");
  } catch (const sim::ScenarioError& e) {
    fuzz_expect(std::string(e.what()).rfind("fuzz.scn:", 0) == 0, "an error without its line");
    return;
  }
  sim::Instrument inst(s);
  for (size_t ch = 0; ch < 4; ++ch) {
    const sim::Record r = inst.signals().record(ch, 3);
    fuzz_expect(r == inst.signals().record(ch, 3), "a record that is not made again the same");
  }
}

}  // namespace fuzzing
