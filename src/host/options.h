// tdsview's command line. parse_options is a pure function of the arguments and the
// TDSVIEW_PORT value: it either gives the options to run with, or says what to print and
// with which code to exit (help, version, a bad option).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "formats/save_formats.h"
#include "host/key_script.h"

namespace host {

// The version of the project (CMake's project version), as the package carries it.
constexpr const char* kVersionText = "tdsview " TDS_VERSION;
constexpr const char* kDefaultPort = "/dev/ttyS0";
using base::kExitUsage;

// Where the port came from: what wins over a remembered one, and when the chooser may offer
// another.
enum class PortFrom { kDefault, kOption, kEnvironment, kRemembered };

struct Options {
  std::string port = kDefaultPort;   // serial device of the instrument
  PortFrom port_from = PortFrom::kDefault;
  bool sim = false;                  // the built-in simulated instrument instead
  std::string scenario;              // scenario file of the simulated instrument, if any
  bool headless = false;             // no window: the framebuffer only
  bool has_keys = false;             // a --keys script was given
  std::vector<KeyToken> keys;        // its tokens
  int scale = 0;                     // window scale factor; 0: the largest that fits; -1: fit
  bool setup_link = false;           // run the serial settings negotiation at start-up
  std::string save_dir;              // where records and screens are saved after each read
  formats::SaveFormats save_formats; // which files a save writes (also F12's)
  std::string open_path;             // a saved read to show again (implies sim)
  std::string record_file;           // where the line's traffic is recorded
  std::vector<std::string> ref_paths;  // saved reads shown as reference traces
  // --send-ref: saved reads sent to the instrument's reference memories once it is found.
  struct SendRef {
    std::string file;
    control::OwnSource ref = control::OwnSource::RefA;
  };
  std::vector<SendRef> send_refs;
  bool repeat = false;               // continuous reads from the first key wait
  unsigned repeat_reads = 0;         // that many, then the program ends; 0: until stopped
  uint64_t interval_ms = 0;          // --interval: at least this long between read starts
  bool list_ports = false;           // --list-ports: print the serial ports and exit
  bool lock = false;                 // --lock: the front panel locked while a logger runs
  // How a read relates to the instrument's acquisition: held (stopped for the read, the
  // default), a fresh single sequence for each read, or free running (no acquisition command).
  enum class Acquisition { Hold, Single, FreeRun } acquisition = Acquisition::Hold;
  // The logger's checks: a condition a read must meet to be saved, the whole reads kept
  // before it, limits on the measurements and a mask from a saved read with its tolerance.
  std::string save_when;             // --save-when EXPR (checked when parsed)
  unsigned keep_before = 0;          // --keep-before N (at most 100: each read kept holds its screen)
  std::string limits_file;           // --limits FILE
  std::string mask_path;             // --mask PATH
  double tolerance_v = 0, tolerance_s = 0;   // --tolerance VOLTS,SECONDS
  std::string restore_path;          // --restore PATH: a setup put on the instrument first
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
