// Fuzz target: the reader of saved reads (tdsview --open, tdssim --open) given any file as a
// channel's CSV, or a record that the viewer's own writer wrote from any levels (one level a
// row, or peak detect's pairs): that one is read back with exactly its levels.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "byte_reader.h"
#include "formats/csv_text.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "sim/saved_read.h"
#include "sim/scenario.h"
#include "support/sample_record.h"

namespace fuzzing {
namespace {

// The file every input is written to, in a directory of this process's own, made once (in
// memory where the machine has /dev/shm: each input is a file write and a read) and removed
// when the process ends.
const char* kFileName = "20261220-101500-000-CH1.csv";

struct Scratch {
  std::string dir;
  std::string file;
  Scratch() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string name = std::string(base) + "/tds-fuzz-saved-XXXXXX";
      if (mkdtemp(&name[0])) {
        dir = name;
        break;
      }
    }
    if (dir.empty()) dir = ".";
    file = dir + "/" + kFileName;
  }
  ~Scratch() {
    unlink(file.c_str());
    if (dir != ".") rmdir(dir.c_str());
  }
};

const std::string& scratch_file() {
  static Scratch scratch;
  return scratch.file;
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
  const std::string& path = scratch_file();
  const uint8_t how = in.byte();
  const bool written = (how & 1) != 0;
  records::ChannelRecord r = testing_records::sample_record();
  if (written) {
    if (how & 2) {
      r.acquisition.mode = "peak detect";
      r.acquisition.pairs = true;
    }
    const std::string levels = in.rest();
    for (size_t i = 0; i < r.levels.size(); ++i)
      r.levels[i] = levels.empty() ? 0 : int8_t(uint8_t(levels[i % levels.size()]));
    write_file(path, formats::csv_text(r));
  } else {
    write_file(path, in.rest());
  }
  sim::Scenario s;
  try {
    sim::apply_saved_read(s, path);
  } catch (const formats::SavedReadError& e) {
    fuzz_expect(!written, "a record the viewer wrote is refused");
    fuzz_expect(std::string(e.what()).find(kFileName) != std::string::npos, "an error without its file");
    return;
  }
  fuzz_expect(s.channel[0].on && !s.channel[1].on, "the channels of one file");
  if (written) {
    for (size_t i = 0; i < r.levels.size(); ++i)
      fuzz_expect(s.channel[0].saved[i] == r.levels[i], "levels read are not the levels saved");
  }
}

}  // namespace fuzzing
