// The README's numpy line for reading a saved CSV, run as it stands there by Debian's
// python3 and numpy, on a file of the first CSV version (23 comment lines) and on files of
// this version, whole and cut short (more comment lines, empty fields).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/csv_text.h"
#include "support/process.h"
#include "support/sample_record.h"
#include "support/scratch_dir.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The README's line that starts with `prefix`, inside a code block.
std::string readme_line(const std::string& prefix) {
  std::ifstream in(std::string(TDS_SOURCE_DIR) + "/README.md");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file as the first CSV version wrote it: 23 comment lines, then header and rows.
std::string first_version_file() {
  std::string t = "# tdsview record of one channel\n";
  for (const char* f :
       {"instrument,TDS2024", "channel,CH1", "read_at,2026-12-20T05:41:44.226", "probe,10",
        "volts_per_div,1", "position_div,2.5", "ground_level,62", "coupling,DC",
        "bandwidth_limit,OFF", "invert,OFF", "time_per_div_s,0.0005",
        "horizontal_position_s,0", "sample_interval_s,2e-06", "trigger_source,CH1",
        "trigger_level_v,0.2", "min_v,-0.76", "max_v,0.8", "vpp_v,1.56", "mean_v,0.020064",
        "rms_v,0.563812", "frequency_hz,1000", "period_s,0.001"})
    t += std::string("# ") + f + "\n";
  t += "index,time_s,level,volts\n";
  for (int i = 0; i < 2500; ++i)
    t += std::to_string(i) + "," + std::to_string((i - 1250) * 2e-6) + ",58,-0.16\n";
  return t;
}

// The sample record at 1 V/div, its ground 2.5 divisions up, a sine about the ground.
records::ChannelRecord sample_record(size_t points) {
  records::ChannelRecord r = testing_records::sample_record(points);
  r.vscale = 100000;
  r.gnd_posi = 62;
  r.position = "2.5E0";
  for (int i = 0; i < records::kRecordLength; ++i)
    r.levels[size_t(i)] = int16_t(62 + std::lround(20 * std::sin(i / 40.0)));
  return r;
}

TEST(ExportNumpyRecipe, TheReadmesLineReadsOldAndNewFiles) {
  const std::string recipe = readme_line("numpy.genfromtxt(");
  ASSERT_FALSE(recipe.empty()) << "no numpy line in the README";
  EXPECT_EQ(recipe.find("skip_header"), std::string::npos) << "it counts comment lines";

  testing_pc::ScratchDir dir;
  struct Case {
    const char* name;
    std::string text;
    int missing;   // rows with an empty level
  } cases[] = {
      {"first_version.csv", first_version_file(), 0},
      {"whole.csv", formats::csv_text(sample_record(2500)), 0},
      {"cut.csv", formats::csv_text(sample_record(1364)), 2500 - 1364},
  };
  const std::string script =
      "import sys, numpy\n"
      "path = sys.argv[1]\n"
      "d = " + recipe + "\n"
      "print(len(d), ','.join(d.dtype.names), int(numpy.isnan(d['level']).sum()),"
      " repr(float(d['time_s'][1250])))\n";
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/" + c.name;
    write(path, c.text);
    const testing_proc::Result r = testing_proc::run({kPython, "-c", script, path});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err
                              << "\n(./test installs python3-numpy)";
    EXPECT_EQ(r.out, "2500 index,time_s,level,volts " + std::to_string(c.missing) + " 0.0\n")
        << c.name;
  }
}

}  // namespace
