// Parsing tdsview's command line. Options take their argument as the next word or after
// '=' (--port=/dev/ttyUSB0). The last of a repeated option wins.
#include "host/options.h"

#include <cstring>

namespace pc {
namespace {

ParsedCommandLine bad(const std::string& message) {
  ParsedCommandLine r;
  r.exit_code = kExitUsage;
  r.err = "tdsview: " + message + "\n" + usage_text();
  return r;
}

ParsedCommandLine print(const std::string& text) {
  ParsedCommandLine r;
  r.out = text;
  return r;
}

bool parse_scale(const std::string& s, int* scale) {
  if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *scale = std::stoi(s);
  return *scale >= 1 && *scale <= 16;
}

}  // namespace

std::string usage_text() {
  return "usage: tdsview [--port DEVICE | --sim] [--headless] [--keys SCRIPT] [--scale N] "
         "[--help] [--version]\n"
         "  --port DEVICE    serial device of the instrument (default /dev/ttyS0; also TDSVIEW_PORT)\n"
         "  --sim            use the built-in simulated instrument\n"
         "  --scenario FILE  settings and faults of the simulated instrument (implies --sim)\n"
         "  --headless       no window; draw into memory only\n"
         "  --keys SCRIPT    keys to press, e.g. \"5 idle shot:ch1.png ESC\"; at:MS:KEY presses\n"
         "                   KEY MS milliseconds after start, even during a wait for the\n"
         "                   instrument (\"idle 0 at:20000:x idle ESC\")\n"
         "  --scale N        window size factor 1 to 16 (default: the largest that fits)\n"
         "  --setup-link     set the instrument's serial settings at start-up\n"
         "  --save DIR       save the records and the screen to DIR after each read\n"
         "  --help           show this help and exit\n"
         "  --version        show the version and exit\n";
}

ParsedCommandLine parse_options(int argc, const char* const* argv, const char* env_port) {
  ParsedCommandLine r;
  Options& o = r.options;
  bool port_given = false, sim_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    std::string value;
    bool has_inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline_value = true;
      }
    }
    const bool takes_value = arg == "--port" || arg == "--keys" || arg == "--scale" ||
                             arg == "--save" || arg == "--scenario";
    if (takes_value && !has_inline_value) {
      if (i + 1 >= argc || !argv[i + 1]) return bad("option '" + arg + "' needs an argument");
      value = argv[++i];
    } else if (!takes_value && has_inline_value) {
      return bad("option '" + arg + "' takes no argument");
    }

    if (arg == "--help") return print(usage_text());
    if (arg == "--version") return print(std::string(kVersionText) + "\n");
    if (arg == "--port") {
      if (value.empty()) return bad("option '--port' needs a device");
      o.port = value;
      port_given = true;
    } else if (arg == "--sim") {
      o.sim = true;
      sim_given = true;
    } else if (arg == "--scenario") {
      if (value.empty()) return bad("option '--scenario' needs a file");
      o.scenario = value;
      o.sim = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--keys") {
      std::string why;
      auto tokens = parse_key_script(value, &why);
      if (!tokens) return bad(why + " in --keys");
      o.keys = std::move(*tokens);
      o.has_keys = true;
    } else if (arg == "--scale") {
      if (!parse_scale(value, &o.scale)) return bad("bad --scale value '" + value + "'");
    } else if (arg == "--setup-link") {
      o.setup_link = true;
    } else if (arg == "--save") {
      if (value.empty()) return bad("option '--save' needs a directory");
      o.save_dir = value;
    } else if (arg.rfind("-", 0) == 0) {
      return bad("unknown option '" + arg + "'");
    } else {
      return bad("unexpected argument '" + arg + "'");
    }
  }
  if (port_given && o.sim)
    return bad(sim_given ? "--port and --sim exclude each other"
                         : "--port and --scenario exclude each other");
  if (!port_given && env_port && *env_port) o.port = env_port;
  r.run = true;
  return r;
}

}  // namespace pc
