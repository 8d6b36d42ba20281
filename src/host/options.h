// tdsview's command line. parse_options is a pure function of the arguments and the
// TDSVIEW_PORT value: it either gives the options to run with, or says what to print and
// with which code to exit (help, version, a bad option).
#pragma once

#include <string>
#include <vector>

#include "export/save_formats.h"
#include "host/key_script.h"

namespace host {

constexpr const char* kVersionText = "tdsview 2.00";
constexpr const char* kDefaultPort = "/dev/ttyS0";
constexpr int kExitUsage = 64;

struct Options {
  std::string port = kDefaultPort;   // serial device of the instrument
  bool sim = false;                  // the built-in simulated instrument instead
  std::string scenario;              // scenario file of the simulated instrument, if any
  bool headless = false;             // no window: the framebuffer only
  bool has_keys = false;             // a --keys script was given
  std::vector<KeyToken> keys;        // its tokens
  int scale = 0;                     // window scale factor; 0: the largest that fits; -1: fit
  bool setup_link = false;           // run the serial settings negotiation at start-up
  std::string save_dir;              // where records and screens are saved after each read
  records::SaveFormats save_formats; // which files a save writes (also F12's)
  std::string open_path;             // a saved read to show again (implies sim)
  std::string record_file;           // where the line's traffic is recorded
  std::vector<std::string> ref_paths;  // saved reads shown as reference traces
  bool repeat = false;               // continuous reads from the first key wait
  unsigned repeat_reads = 0;         // that many, then the program ends; 0: until stopped
};

struct ParsedCommandLine {
  bool run = false;        // true: run with `options`; false: print and exit
  Options options;
  int exit_code = 0;
  std::string out;         // for stdout
  std::string err;         // for stderr
};

// `env_port` is the value of TDSVIEW_PORT, or null when it is not set.
ParsedCommandLine parse_options(int argc, const char* const* argv, const char* env_port);

std::string usage_text();

}  // namespace host
