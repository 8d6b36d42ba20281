// The instrument's whole setup: SET? (and *LRN?, the same) answers every setting it keeps
// (acquisition, reply style, data, channels, time base, trigger) as the set commands that,
// sent back, restore it; *SAV n keeps that text in a memory, *RCL n sends it
// back to the instrument itself. SET? always answers with headers, whatever HEADer says (its
// answer is meant to be sent back); VERBose still chooses long or short keywords.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sim/command_syntax.h"
#include "sim/instrument.h"

namespace sim {

namespace {

// The memory number of *SAV and *RCL: a whole number; 0 for anything else.
size_t memory_number(const std::string& a) {
  if (a.empty() || a.size() > 3 || a.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<size_t>(std::strtoul(a.c_str(), nullptr, 10));
}

}  // namespace

std::string Instrument::setup_text(uint64_t t_ns, const NumberStyle& n) {
  const ReplyStyle style{true, style_.verbose};
  AcquireState a;
  a.running = acq_.running(t_ns);
  a.stop_after_sequence = acq_.stop_after_sequence();
  a.mode = acq_.mode();
  a.numavg = acq_.numavg();
  std::vector<Reply> parts = {
      acquire_reply(a),
      Reply{"", {{":HEADER", style_.header ? "1" : "0"}}},
      Reply{"", {{":VERBOSE", style_.verbose ? "1" : "0"}}},
      Reply{":DATA",
            {{"ENCDG", encoding_name(encoding_)},
             {"SOURCE", "CH" + std::to_string(data_source_ + 1)},
             {"START", std::to_string(data_start_)},
             {"STOP", std::to_string(data_stop_)},
             {"WIDTH", std::to_string(data_width_)}}},
  };
  // Each channel as its query gives it, the probe first (the scale at the tip follows it),
  // less what no command sets (the current probe).
  for (size_t ch = 0; ch < 4; ++ch) {
    Reply r = channel_reply(s_, ch, n);
    r.fields.erase(std::remove_if(r.fields.begin(), r.fields.end(),
                                  [](const auto& f) { return f.first == "CURRENTPROBE"; }),
                   r.fields.end());
    parts.push_back(std::move(r));
  }
  // The time base's scale before its position, the trigger's source before its level: each
  // range follows the setting before it.
  parts.push_back(horizontal_main_reply(s_, n));
  parts.push_back(Reply{":TRIGGER:MAIN",
                        {{"MODE", s_.acquire.normal_trigger ? "NORMAL" : "AUTO"},
                         {"EDGE:SOURCE", trigger_source_name(s_.trigger_source)},
                         {"SLOPE", s_.trigger_falling ? "FALL" : "RISE"},
                         {":TRIGGER:MAIN:LEVEL", format_number(s_.trigger_level, n)}}});
  std::string text;
  for (const Reply& r : parts) {
    if (!text.empty()) text += ';';
    text += render(r, {}, style);
  }
  return text;
}

bool Instrument::run_setup_query(const Command& c, uint64_t t_ns, Message* m) {
  if (!header_is(c, "SET") && !header_is(c, "*LRN")) return false;
  const bool faulty = open_part(m);
  m->text += setup_text(t_ns, numbers(faulty));
  return true;
}

bool Instrument::run_setup_set(const Command& c, uint64_t t_ns) {
  const bool save = header_is(c, "*SAV");
  if (!save && !header_is(c, "*RCL")) return false;
  const size_t n = memory_number(c.argument);
  if (n < 1 || n > kSetupMemories) {
    post_event(kDataOutOfRange);
    return true;
  }
  std::string& memory = setup_memories_[n - 1];
  if (save) {
    memory = setup_text(t_ns, numbers(false));
    return true;
  }
  if (memory.empty()) {
    post_event(200);   // nothing saved there: nothing changes
    return true;
  }
  const std::string setup = memory;   // what it runs may not change the memory under it
  run_parts(setup, t_ns, nullptr);
  return true;
}

}  // namespace sim
