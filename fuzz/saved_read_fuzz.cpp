// Fuzz target: the reader of saved reads (tdsview --open, tdssim --open) given any file as a
// channel's CSV, or a record that the viewer's own writer wrote from any levels: that one is
// read back with exactly its levels.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "byte_reader.h"
#include "export/csv_text.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"

namespace fuzzing {
namespace {

// A directory of this process's own for the file, made once.
const std::string& scratch() {
  static const std::string dir = [] {
    char name[] = "/tmp/tds-fuzz-saved-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

void write_file(const std::string& path, const std::string& text) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace

void fuzz_saved_read(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const std::string path = scratch() + "/20260101-000000-000-CH1.csv";
  const bool written = (in.byte() & 1) != 0;
  records::ChannelRecord r;
  if (written) {
    r.probe = 10;
    r.vscale = 100000;
    r.position = "0.0E0";
    r.coupling = 0;
    r.bandwidth = 0;
    r.invert = 0;
    r.time_scale = "5.0E-4";
    r.main_posi = "0.0E0";
    r.trig_ch = 0;
    r.trig_level = "2.0E-1";
    const std::string levels = in.rest();
    for (int i = 0; i < records::kRecordLength; ++i)
      r.levels.push_back(levels.empty() ? 0 : int8_t(uint8_t(levels[size_t(i) % levels.size()])));
    write_file(path, records::csv_text(r));
  } else {
    write_file(path, in.rest());
  }
  sim::Scenario s;
  try {
    sim::apply_saved_read(s, path);
  } catch (const sim::ScenarioError& e) {
    fuzz_expect(!written, "a record the viewer wrote is refused");
    fuzz_expect(std::string(e.what()).find("CH1.csv") != std::string::npos, "an error without its file");
    return;
  }
  fuzz_expect(s.channel[0].on && !s.channel[1].on, "the channels of one file");
  if (written) {
    for (int i = 0; i < records::kRecordLength; ++i)
      fuzz_expect(s.channel[0].saved[size_t(i)] == r.levels[size_t(i)], "levels read are not the levels saved");
  }
}

}  // namespace fuzzing
