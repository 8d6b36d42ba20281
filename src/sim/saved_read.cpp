// A saved read served again: the settings of its files go through the scenario's own keys,
// so that a file's value is checked as a scenario file's would be.
#include "sim/saved_read.h"

#include <algorithm>

namespace sim {
namespace {

using formats::SavedChannel;
using formats::SavedReadError;

// Sets scenario `key` from the file's field `name` when the field has a value.
void take(Scenario& s, const SavedChannel& f, const std::string& path, const char* name,
          const std::string& key) {
  auto it = f.fields.find(name);
  if (it == f.fields.end() || it->second.empty()) {
    s.unread.insert(key);   // never read: the replies leave it out
    return;
  }
  s.unread.erase(key);
  try {
    set_scenario_key(s, key, it->second);
  } catch (const ScenarioError& e) {
    throw SavedReadError(path + ": " + name + ": " + e.what());
  }
}

}  // namespace

void apply_saved_read(Scenario& s, const std::string& path) {
  apply_saved_read(s, formats::load_saved_read(path));
}

void apply_saved_read(Scenario& s, const formats::SavedRead& read) {
  for (ChannelSetup& c : s.channel) c.on = false;
  for (const SavedChannel& f : read) {
    const size_t ch = f.channel;
    const std::string& file = f.file;
    const std::string n = "ch" + std::to_string(ch + 1) + ".";
    take(s, f, file, "probe", n + "probe");
    take(s, f, file, "volts_per_div", n + "scale");
    take(s, f, file, "position_div", n + "position");
    take(s, f, file, "coupling", n + "coupling");
    take(s, f, file, "bandwidth_limit", n + "bandwidth");
    take(s, f, file, "invert", n + "invert");
    take(s, f, file, "time_per_div_s", "horizontal.scale");
    take(s, f, file, "horizontal_position_s", "horizontal.position");
    take(s, f, file, "trigger_source", "trigger.source");
    take(s, f, file, "trigger_level_v", "trigger.level");
    // The mode the read was made in, so that its preamble says pairs again.
    auto mode = f.fields.find("acquire_mode");
    if (mode != f.fields.end() && !mode->second.empty()) {
      std::string word = mode->second;
      word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
      SavedChannel cleaned;
      cleaned.fields["acquire_mode"] = word;
      take(s, cleaned, file, "acquire_mode", "acquire.mode");
    }
    s.channel[ch].on = true;
    s.channel[ch].saved = f.levels;
  }
}

}  // namespace sim
