// The instrument's whole setup: SET? (and *LRN?, the same) answers every setting as the set
// commands that, sent back, restore it; *SAV n keeps that text in a memory, *RCL n sends it
// back to the instrument itself. SET? always answers with headers, whatever HEADer says (its
// answer is meant to be sent back); VERBose still chooses long or short keywords.
#include <cstdlib>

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

const char* encoding_word(Encoding e) {
  switch (e) {
    case Encoding::RIBinary: return "RIBINARY";
    case Encoding::RPBinary: return "RPBINARY";
    case Encoding::ASCII: return "ASCII";
  }
  return "RIBINARY";
}

}  // namespace

std::string Instrument::setup_text(uint64_t t_ns, const NumberStyle& n) {
  (void)n;
  const ReplyStyle style{true, style_.verbose};
  AcquireState a;
  a.running = acq_.running(t_ns);
  a.stop_after_sequence = acq_.stop_after_sequence();
  a.mode = acq_.mode();
  a.numavg = acq_.numavg();
  const Reply parts[] = {
      acquire_reply(a),
      Reply{"", {{":HEADER", style_.header ? "1" : "0"}}},
      Reply{"", {{":VERBOSE", style_.verbose ? "1" : "0"}}},
      Reply{":DATA",
            {{"ENCDG", encoding_word(encoding_)},
             {"SOURCE", "CH" + std::to_string(data_source_ + 1)},
             {"START", std::to_string(data_start_)},
             {"STOP", std::to_string(data_stop_)},
             {"WIDTH", std::to_string(data_width_)}}},
      Reply{":TRIGGER:MAIN", {{"MODE", s_.acquire.normal_trigger ? "NORMAL" : "AUTO"}}},
  };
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
    post_event(222);
    return true;
  }
  std::string& memory = memories_[n - 1];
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
