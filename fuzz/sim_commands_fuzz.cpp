// Fuzz target: the simulated instrument's command input given any bytes, breaks and pauses
// from the PC. Every waveform block it answers holds the record its generator makes for that
// acquisition (the levels it serves are the levels of its signals). The answers go out on
// the line model as the input's time passes.
#include <vector>

#include "byte_reader.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "sim/instrument.h"
#include "sim/scenario.h"

namespace fuzzing {

void fuzz_sim_commands(const uint8_t* data, size_t size) {
  ByteReader in(data, size > 1024 ? 1024 : size);
  sim::Scenario s;
  s.channel[2].on = (in.byte() & 1) != 0;
  sim::Instrument inst(s);
  std::vector<sim::SentBlock> blocks;
  inst.on_block([&](const sim::SentBlock& b) { blocks.push_back(b); });
  inst.set_pc_line(inst.line());
  uint64_t t = 1000000;
  const uint64_t frame = sim::frame_ns(inst.line());
  pc::RxChar c;
  size_t received = 0;
  while (!in.empty()) {
    const uint8_t b = in.byte();
    if (b == 0xFF) {   // an escape: a pause, or a break
      const uint8_t what = in.byte();
      if (what & 0x80) {
        inst.line_break(true, t);
        t += uint64_t(what & 0x7F) * 1000000 + 1;
        inst.line_break(false, t);
      } else {
        t += uint64_t(what) * 1000000;
      }
      continue;
    }
    inst.receive(b, t);
    t += frame;
  }
  // What has reached the PC by now (not the whole of every block: the blocks are checked
  // where the instrument answers them).
  while (inst.transmit(t, &c)) ++received;
  for (const sim::SentBlock& b : blocks) {
    fuzz_expect(b.channel < 4 && inst.scenario().channel[b.channel].on, "a block of a channel off");
    fuzz_expect(b.points >= 1 && b.first + b.points <= sim::kRecordLength,
                "a part of the record outside it");
    fuzz_expect(b.samples == inst.signals().record(b.channel, b.acquisition),
                "a block that is not its acquisition's record");
  }
}

}  // namespace fuzzing
